#!/usr/bin/env bash
# The release folder is the user's. Pointed at a folder of someone else's
# files, among them their own SHA256SUMS, configuring a release stops, names
# the file and changes nothing; the publish step, run anyway, refuses too.
# Files that an earlier publish wrote are replaced, and no other is touched.
#
#   bash tests/release_dir.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

mkdir "$work/theirs" "$work/staging"
echo "their own sums" >"$work/theirs/SHA256SUMS"
echo "their picture" >"$work/theirs/photo.bmp"
before=$(cd "$work/theirs" && sha256sum ./*)

if cmake --preset release -S "$source" -B "$work/build" -DBALLON_RELEASE_DIR="$work/theirs" >"$work/log" 2>&1; then
    fail "configuring into a folder that holds someone's SHA256SUMS succeeded"
fi
grep -q "$work/theirs/SHA256SUMS" "$work/log" || fail "the configure step did not name the file: $(cat "$work/log")"
echo "configure: refused, naming $work/theirs/SHA256SUMS"

publish() { # dir
    cmake -D staging="$work/staging" -D dir="$1" -D manifest="$work/manifest" -D "names=SHA256SUMS;a.deb" \
        -P "$source/packaging/publish.cmake"
}
echo "new sums" >"$work/staging/SHA256SUMS"
echo "new deb" >"$work/staging/a.deb"
! publish "$work/theirs" >"$work/log" 2>&1 || fail "publish wrote over someone's SHA256SUMS"
grep -q "which no release from this build wrote there" "$work/log" || fail "publish failed otherwise: $(cat "$work/log")"
[ "$(cd "$work/theirs" && sha256sum ./*)" = "$before" ] || fail "their files changed"
echo "publish: refused, their files unchanged"

# Into a folder of its own: published, then published again over its own files.
publish "$work/ours" >/dev/null
echo "newer deb" >"$work/staging/a.deb"
echo "their note" >"$work/ours/note.txt"
publish "$work/ours" >/dev/null || fail "publish refused to replace its own files"
cmp "$work/staging/a.deb" "$work/ours/a.deb"
[ "$(cat "$work/ours/note.txt")" = "their note" ] || fail "publish touched another file"
echo "publish: replaced its own files, left the others"
