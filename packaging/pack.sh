#!/usr/bin/env bash
# Packs a download so that its bytes do not depend on who builds it, where
# or when: entries in name order, owned by root, modes from the file type
# alone, every time SOURCE_DATE_EPOCH, the last commit's. The release runs
# it in a clean environment, so that no GZIP, TAR_OPTIONS or ZIPOPT of the
# builder's reaches it.
#
#   pack.sh deb CMAKE BUILD_DIR STRIP OUT.deb VERSION DEB_ARCH
#   pack.sh tarball CMAKE BUILD_DIR STRIP OUT.tar.gz VERSION
#       what `cmake --install` puts in BUILD_DIR's prefix, the program
#       stripped and the man pages and changelog compressed as Debian does
#       it; the .deb adds its control files and its lintian override, the
#       tarball lays it all under one folder named after itself. The program
#       as it ships is left in BUILD_DIR/pack/ballon_jaune too.
#   pack.sh zip OUT.zip FILE...
#       a flat zip of the files, in the order given
set -euo pipefail
: "${SOURCE_DATE_EPOCH:?}"
here=$(cd "$(dirname "$0")" && pwd)

# Every folder and file as an umask of 022 would make it, whatever the
# builder's umask or a setgid or sticky parent left, and all of one time.
normalise() { # folder
    find "$1" -type d -exec chmod u=rwx,go=rx,a-st {} +
    find "$1" -type f -exec chmod u=rw,go=r {} +
    (cd "$1" && find . -type f -path '*/bin/*' -exec chmod a+x {} +) # below the folder, not above it
    find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# The install tree under PREFIX, as both Linux downloads hold it.
install_tree() { # cmake build strip prefix
    local cmake=$1 build=$2 strip=$3 prefix=$4
    env -u DESTDIR "$cmake" --install "$build" --prefix "$prefix" >/dev/null
    "$strip" --remove-section=.comment --remove-section=.note --strip-unneeded "$prefix/bin/ballon_jaune"
    gzip -9n "$prefix/share/man/man1/ballon_jaune.1" "$prefix/share/man/fr/man1/ballon_jaune.1" \
        "$prefix/share/doc/ballon-jaune/changelog"
    cp "$prefix/bin/ballon_jaune" "$build/pack/ballon_jaune"
}

case ${1-} in
deb)
    cmake=$2 build=$3 strip=$4 out=$5 version=$6 arch=$7
    root=$build/pack/root
    rm -rf "$build/pack" "$out"
    mkdir -p "$root/DEBIAN"
    install_tree "$cmake" "$build" "$strip" "$root/usr"
    mkdir -p "$root/usr/share/lintian/overrides"
    cp "$here/lintian-overrides" "$root/usr/share/lintian/overrides/ballon-jaune"
    normalise "$root"
    # Installed-Size as dpkg-gencontrol counts it, over the tree with its
    # DEBIAN folder still empty: each file in KiB rounded up, anything else 1.
    # (du would count blocks, which the file system sets.)
    size=$(cd "$root" && find . -printf '%y %s\n' |
        awk '{ n += $1 == "f" ? int(($2 + 1023) / 1024) : 1 } END { print n }')
    # dpkg-shlibdeps reads the target's own libraries, and wants a package
    # to find in debian/control.
    mkdir -p "$build/pack/shlibdeps/debian"
    printf 'Source: ballon-jaune\n\nPackage: ballon-jaune\nArchitecture: any\n' \
        >"$build/pack/shlibdeps/debian/control"
    depends=$(cd "$build/pack/shlibdeps" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O "$root/usr/bin/ballon_jaune" |
        sed -n 's/^shlibs:Depends=//p')
    [ -n "$depends" ] || { echo "dpkg-shlibdeps found no Depends" >&2; exit 1; }
    (cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$root/DEBIAN/md5sums"
    sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
        "$here/control.in" >"$root/DEBIAN/control"
    chmod u=rw,go=r "$root/DEBIAN/md5sums" "$root/DEBIAN/control"
    touch -d "@$SOURCE_DATE_EPOCH" "$root/DEBIAN" "$root/DEBIAN/md5sums" "$root/DEBIAN/control"
    # One compressor thread: threaded xz output would follow the core count.
    dpkg-deb --root-owner-group --threads-max=1 -Zxz --build "$root" "$out.part" >/dev/null
    mv "$out.part" "$out"
    ;;
tarball)
    cmake=$2 build=$3 strip=$4 out=$5
    name=$(basename "$out" .tar.gz)
    rm -rf "$build/pack" "$out"
    mkdir -p "$build/pack/root"
    install_tree "$cmake" "$build" "$strip" "$build/pack/root/$name"
    normalise "$build/pack/root"
    tar --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
        -C "$build/pack/root" -cf "$out.tar" "$name"
    gzip -9n <"$out.tar" >"$out.part"
    rm "$out.tar"
    mv "$out.part" "$out"
    ;;
zip)
    out=$2
    shift 2
    # zip takes the files' own modes and times, as local time; -X leaves
    # out the owner and the extra time fields.
    chmod u=rw,go=r,a-st "$@"
    [ ! -e ballon_jaune.exe ] || chmod a+x ballon_jaune.exe
    touch -d "@$SOURCE_DATE_EPOCH" "$@"
    rm -f "$out.part"
    TZ=UTC zip -q -X -9 "$out.part" "$@"
    mv "$out.part" "$out"
    ;;
*)
    echo "usage: $0 deb CMAKE BUILD STRIP OUT.deb VERSION ARCH | tarball CMAKE BUILD STRIP OUT.tar.gz VERSION | zip OUT.zip FILE..." >&2
    exit 2
    ;;
esac
