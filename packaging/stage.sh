#!/usr/bin/env bash
# Gathers the release in the staging folder, made anew: the downloads, a
# record of what built them, and SHA256SUMS over both, in the form that
# `sha256sum -c` reads.
#
#   stage.sh STAGING RECORD_NAME SOURCE_DIR "PACKAGE..." FILE NAME [FILE NAME...]
#
# PACKAGE...: the Debian packages whose versions the record lists, those
# that shape what ships.
set -euo pipefail
: "${SOURCE_DATE_EPOCH:?}"
staging=$1 record=$2 source=$3
read -r -a packages <<<"$4"
shift 4
# The sources as they are now, which the sub-builds have just built.
commit=$(git -C "$source" rev-parse HEAD)
[ -z "$(git -C "$source" status --porcelain --untracked-files=no)" ] || commit+=" with uncommitted changes"
rm -rf "$staging"
mkdir -p "$staging"
while [ $# -gt 0 ]; do
    cp "$1" "$staging/$2"
    shift 2
done

# The record, in the spirit of Debian's .buildinfo: enough to make the same
# bytes again, and to see which tool differs when they are not.
{
    echo "Commit: $commit"
    echo "SOURCE_DATE_EPOCH: $SOURCE_DATE_EPOCH"
    echo "Debian: $(cat /etc/debian_version)"
    echo "Packages:"
    dpkg-query -W -f=' ${binary:Package} ${Version}\n' "${packages[@]}" | LC_ALL=C sort
} >"$staging/$record"

(cd "$staging" && LC_ALL=C ls | grep -v -x SHA256SUMS | xargs sha256sum >SHA256SUMS)
