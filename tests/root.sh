#!/usr/bin/env bash
# Runs a static program in an empty root: a folder that holds nothing but
# the program, its ballon.BMP and, for a foreign machine, the static qemu
# that runs it. It must print and write what the reference program does on
# the same picture, here natively. Needs root, for chroot; skips (77) without.
#
#   bash tests/root.sh PROGRAM REFERENCE MAKE_SAMPLE [QEMU [OPTION...]]
set -euo pipefail
program=$1 reference=$2 make_sample=$3
read -r -a qemu <<<"${4-}"
if [ "$(id -u)" != 0 ] || ! command -v chroot >/dev/null; then
    echo "skipped: chroot needs root"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# The sample, and a picture whose rows need padding. The last case has no
# ballon.BMP at all.
"$make_sample" "$work/sample.bmp"
"$make_sample" "$work/padded.bmp" 5 3
for picture in sample.bmp padded.bmp none; do
    mkdir "$work/ref" "$work/root"
    if [ "$picture" != none ]; then
        cp "$work/$picture" "$work/ref/ballon.BMP"
        cp "$work/$picture" "$work/root/ballon.BMP"
    fi
    (cd "$work/ref" && "$reference" </dev/null >stdout)
    cp "$program" "$work/root/ballon_jaune"
    run=(/ballon_jaune)
    if [ ${#qemu[@]} -gt 0 ]; then
        cp "$(command -v "${qemu[0]}-static")" "$work/root/qemu"
        run=(/qemu "${qemu[@]:1}" /ballon_jaune)
    fi
    # chroot starts it in the new root's /, where its files are.
    timeout 60 chroot "$work/root" "${run[@]}" </dev/null >"$work/stdout" || fail "$picture: status $?"
    cmp "$work/ref/stdout" "$work/stdout" || fail "$picture: other console lines"
    cmp "$work/ref/ballon_jaune.BMP" "$work/root/ballon_jaune.BMP" || fail "$picture: another ballon_jaune.BMP"
    echo "$picture: same console lines and ballon_jaune.BMP in an empty root"
    rm -rf "$work/ref" "$work/root"
done
