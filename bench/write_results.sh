#!/usr/bin/env bash
# Puts its standard input in DOC between the lines "<!-- NAME: begin -->"
# and "<!-- NAME: end -->", in place of what was there, so that the figures
# have one source: the script that measured them.
#
#   ... | bash bench/write_results.sh DOC NAME
set -euo pipefail
doc=$1 name=$2
begin="<!-- $name: begin -->" end="<!-- $name: end -->"
grep -qxF -- "$begin" "$doc" && grep -qxF -- "$end" "$doc" ||
    { echo "$doc has no lines $begin and $end" >&2; exit 1; }
new=$(mktemp)
trap 'rm -f "$new" "$doc.part"' EXIT
cat >"$new"
awk -v begin="$begin" -v end="$end" -v new="$new" '
    $0 == end { inside = 0 }
    !inside { print }
    $0 == begin { while ((getline line < new) > 0) print line; inside = 1 }
' "$doc" >"$doc.part"
mv "$doc.part" "$doc"
echo "results written to $doc"
