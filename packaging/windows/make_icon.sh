#!/bin/sh
# Makes ballon_jaune.ico, the exe's icon, from the sample balloon drawn at
# 640 x 800: a square around the balloon in the sizes that Explorer shows,
# the largest kept as PNG. Needs ImageMagick and icoutils
# (apt-get install imagemagick icoutils).
#
#   sh packaging/windows/make_icon.sh build/test/make_sample
set -eu
make_sample=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$make_sample" "$work/ballon.BMP" 640 800
for size in 16 24 32 48 256; do
    /usr/bin/convert "$work/ballon.BMP" -crop 496x496+72+80 +repage -resize "${size}x$size" -strip \
        "PNG32:$work/$size.png"
done
icotool -c -o "$here/ballon_jaune.ico" "$work/16.png" "$work/24.png" "$work/32.png" "$work/48.png" \
    -r "$work/256.png"
