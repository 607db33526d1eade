#!/usr/bin/env bash
# Checks what `cmake --workflow --preset package` and `--preset windows` leave
# under build/: lintian on the .deb (any error fails), the man page (any
# warning fails), `cmake --install` into a fresh prefix, and that the program
# from the .deb, from the .tar.gz and the exe from the zip (under Wine) each
# make the same yellow copy of the sample, with the same console lines, as the
# build's own program.
#
#   bash packaging/check.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
one() { # the one file that a glob names
    [ $# = 1 ] && [ -f "$1" ] || { echo "expected one file, found: $*" >&2; exit 1; }
    echo "$1"
}
deb=$(one build/package/*.deb)
tgz=$(one build/package/*.tar.gz)
zip=$(one build/windows/*.zip)

echo "== lintian $deb"
lintian --fail-on error "$deb" 2>/dev/null
echo "lintian: no error"

echo "== man page"
warnings=$(MANWIDTH=80 man --warnings -l build/package/ballon_jaune.1 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
echo "man: no warning"

echo "== cmake --install"
cmake --preset demo >/dev/null
cmake --build --preset demo --target ballon_jaune >/dev/null
cmake --install build/demo --prefix "$work/prefix" >/dev/null
for f in bin/ballon_jaune share/man/man1/ballon_jaune.1 share/doc/ballon_jaune/README.md \
    share/doc/ballon_jaune/copyright share/doc/ballon_jaune/docs/ballon.png; do
    [ -f "$work/prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
echo "installed: bin, man page, docs"

# The build's own program recolours the sample: the reference.
mkdir "$work/ref"
build/package/make_sample "$work/ref/ballon.BMP"
(cd "$work/ref" && "$root/build/package/ballon_jaune" </dev/null >stdout)

same() { # name folder stdout: its ballon_jaune.BMP and console lines against the reference
    cmp "$work/ref/ballon_jaune.BMP" "$2/ballon_jaune.BMP"
    cmp "$3" "$2/stdout"
    echo "$1: same picture and console lines as the build's own"
}
run_in() { # folder program...
    local dir=$1
    shift
    cp "$work/ref/ballon.BMP" "$dir/"
    (cd "$dir" && "$@" </dev/null >stdout)
}

mkdir "$work/deb" "$work/tgz"
dpkg-deb -x "$deb" "$work/deb/root"
run_in "$work/deb" "$work/deb/root/usr/bin/ballon_jaune"
same ".deb" "$work/deb" "$work/ref/stdout"
tar xzf "$tgz" -C "$work/tgz"
run_in "$work/tgz" "$work/tgz/"*/bin/ballon_jaune
same ".tar.gz" "$work/tgz" "$work/ref/stdout"

mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$root/$zip")
cmp "$work/ref/ballon.BMP" "$work/zip/ballon.BMP" # the sample it ships
[ "$(grep -c $'\r$' "$work/zip/README.txt")" = "$(wc -l <"$work/zip/README.txt")" ] ||
    { echo "README.txt: not every line ends in CR LF" >&2; exit 1; }
sed 's/$/\r/' "$work/ref/stdout" >"$work/stdout.crlf"
export WINEPREFIX=$root/build/windows/wine WINEDEBUG=-all
sh tests/wine.sh start
(cd "$work/zip" && timeout 120 wine ballon_jaune.exe </dev/null >stdout) || { sh tests/wine.sh stop; exit 1; }
sh tests/wine.sh stop
same "Windows zip" "$work/zip" "$work/stdout.crlf"
echo "packages: lintian, man page, install, .deb, .tar.gz and zip all checked"
