#!/usr/bin/env bash
# Rebuilds a release from this clone and compares it with downloaded files:
# anyone can check that the downloads are what this commit makes.
#
#   bash packaging/rebuild.sh DOWNLOADS_DIR
#
# DOWNLOADS_DIR holds the release's SHA256SUMS, its record
# (ballon_jaune-*-buildinfo.txt) and any of its downloads. This clone must be at the record's commit. The
# release is built again in build/rebuild with the record's
# SOURCE_DATE_EPOCH, and each file that SHA256SUMS lists and the folder holds
# is reported as the same or different. Where one differs, the tool versions
# that differ from the record are named and, with diffoscope installed
# (apt-get install diffoscope-minimal), the start of its report on the first
# such file is printed. Exits 1 if any file differs.
set -euo pipefail
downloads=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/rebuild
# The record of the release that SHA256SUMS covers: a folder may hold older ones.
name=$(awk '$2 ~ /^ballon_jaune-.*-buildinfo\.txt$/ {print $2}' "$downloads/SHA256SUMS" 2>/dev/null || true)
record=$downloads/$name
[ -n "$name" ] && [ -f "$record" ] ||
    { echo "$downloads should hold SHA256SUMS and the ballon_jaune-*-buildinfo.txt it lists" >&2; exit 2; }
(cd "$downloads" && sha256sum --quiet -c --ignore-missing SHA256SUMS) ||
    { echo "$downloads: some files do not match their SHA256SUMS" >&2; exit 1; }
commit=$(sed -n 's/^Commit: //p' "$record")
epoch=$(sed -n 's/^SOURCE_DATE_EPOCH: //p' "$record")
head=$(git -C "$root" rev-parse HEAD)
[ "$head" = "$commit" ] || { echo "this clone is at $head; the record was built from $commit: check it out first" >&2; exit 2; }

echo "rebuilding $commit with SOURCE_DATE_EPOCH=$epoch in $build ..."
(cd "$root" && SOURCE_DATE_EPOCH=$epoch cmake --preset release -B "$build" -DBALLON_RELEASE_DIR="$build/unused" >/dev/null &&
    SOURCE_DATE_EPOCH=$epoch cmake --build "$build" --target staging >"$build.log" 2>&1) ||
    { tail -30 "$build.log"; echo "the rebuild failed" >&2; exit 1; }

different=()
while read -r _ name; do
    [ -f "$downloads/$name" ] || continue
    if cmp -s "$downloads/$name" "$build/staging/$name"; then
        echo "same: $name"
    else
        echo "different: $name"
        different+=("$name")
    fi
done < <(cat "$build/staging/SHA256SUMS"; echo "- SHA256SUMS")
[ ${#different[@]} -gt 0 ] || { echo "rebuilt: every file is the same"; exit 0; }

echo "tool versions that differ from the record (downloaded < > here):"
diff <(sed -n 's/^ //p' "$record") <(sed -n 's/^ //p' "$build/staging/$(basename "$record")") || true
if command -v diffoscope >/dev/null; then
    echo "diffoscope on ${different[0]}:"
    diffoscope --text - "$downloads/${different[0]}" "$build/staging/${different[0]}" 2>&1 | head -60 || true
fi
exit 1
