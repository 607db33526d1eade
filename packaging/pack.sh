#!/bin/sh
# Packs the downloads so that their bytes do not depend on who builds them,
# where or when: entries in name order, owned by root, modes from the file
# type alone, and every time SOURCE_DATE_EPOCH, the last commit's.
#
#   sh packaging/pack.sh linux CMAKE CPACK BUILD_DIR OUT_DIR NAME
#       the .deb of a Linux build, through CPack, and NAME.tar.gz, which
#       holds what the .deb does under a folder NAME, but for the .deb's
#       lintian overrides
#   sh packaging/pack.sh zip OUT.zip FILE...
#       a flat zip of the files, in the order given
set -eu
: "${SOURCE_DATE_EPOCH:?}"
# The folders that CPack and cmake --install make, and the .deb's own
# members, take their modes from the umask.
umask 022
export LC_ALL=C
case ${1-} in
linux)
    cmake=$2 cpack=$3 build=$4 out=$5 name=$6
    rm -rf "$out" "$build/tarball" # no package of an earlier version stays
    "$cpack" --config "$build/CPackConfig.cmake" -B "$out"
    "$cmake" --install "$build" --component Unspecified --prefix "$build/tarball/$name"
    tar --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
        --mode=u=rwX,go=rX -C "$build/tarball" -cf - "$name" | gzip -9n >"$out/$name.tar.gz.part"
    mv "$out/$name.tar.gz.part" "$out/$name.tar.gz"
    ;;
zip)
    out=$2
    shift 2
    # zip takes the files' own modes and times, as local time; -X leaves
    # out the owner and the extra time fields.
    chmod u=rwX,go=rX "$@"
    touch -d "@$SOURCE_DATE_EPOCH" "$@"
    rm -f "$out.part"
    TZ=UTC zip -q -X -9 "$out.part" "$@"
    mv "$out.part" "$out"
    ;;
*)
    echo "usage: $0 linux CMAKE CPACK BUILD_DIR OUT_DIR NAME | zip OUT.zip FILE..." >&2
    exit 2
    ;;
esac
