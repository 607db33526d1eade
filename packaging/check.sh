#!/usr/bin/env bash
# Checks the downloads that `cmake --workflow --preset release` leaves; the
# release's last test runs it. For the two .debs: lintian -I --pedantic says
# nothing at all, with one hardening tag overridden for the reason given in
# packaging/lintian-overrides; the architecture; and Depends on the
# target's own libraries. Then the man page has no warning,
# `cmake --install` installs what the README says, each .deb and tarball
# holds the same program, and that program (the aarch64 one under qemu) and
# the exe from the zip (under Wine) make the same yellow copy of the sample,
# with the same console lines, as the plain build's program. Last, the exe's
# icon, version resource, ASLR and DEP.
#
#   bash packaging/check.sh RELEASE_DIR BUILD_DIR VERSION
set -euo pipefail
export LC_ALL=C # ls, sort and the tools' messages as compared below
release=$1 build=$2 version=$3
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

declare -A deb tgz run
deb[amd64]=ballon-jaune_${version}_amd64.deb
deb[arm64]=ballon-jaune_${version}_arm64.deb
tgz[amd64]=ballon_jaune-${version}-linux-x86_64.tar.gz
tgz[arm64]=ballon_jaune-${version}-linux-aarch64.tar.gz
run[amd64]=""
run[arm64]=qemu-aarch64
zip=ballon_jaune-${version}-windows-x64.zip

echo "== SHA256SUMS"
(cd "$release" && sha256sum --strict -c SHA256SUMS)
[ "$(awk '{print $2}' "$release/SHA256SUMS")" = "$(printf '%s\n' "${deb[@]}" "${tgz[@]}" "$zip" | sort)" ] ||
    fail "SHA256SUMS does not list the five downloads alone"

for arch in amd64 arm64; do
    echo "== lintian -I --pedantic ${deb[$arch]}"
    # O: lines are overridden hints and N: lines their reasons. The one
    # override is explained in packaging/lintian-overrides; lintian would
    # report it unused if the program ever called a fortified function.
    report=$(lintian -I --pedantic --show-overrides --fail-on error,warning "$release/${deb[$arch]}" 2>/dev/null) ||
        fail "lintian: $report"
    hints=$(grep -v -E '^(O|N): ' <<<"$report" || true)
    [ -z "$hints" ] || fail "lintian: $hints"
    [ "$(grep '^O: ' <<<"$report" || true)" = "O: ballon-jaune: hardening-no-fortify-functions [usr/bin/ballon_jaune]" ] ||
        fail "lintian overrides: $(grep '^O: ' <<<"$report")"
    [ "$(dpkg-deb -f "$release/${deb[$arch]}" Architecture)" = "$arch" ] || fail "Architecture is not $arch"
    depends=$(dpkg-deb -f "$release/${deb[$arch]}" Depends)
    echo "Depends: $depends"
    [[ $depends =~ ^libc6\ \(\>=\ [0-9.]+\),\ libstdc\+\+6\ \(\>=\ [0-9.]+\)$ ]] ||
        fail "Depends should name libc6 and libstdc++6 alone"
done

echo "== man page"
warnings=$(MANWIDTH=80 man --warnings -l "$build/ballon_jaune.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "$warnings"

echo "== cmake --install"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in bin/ballon_jaune share/man/man1/ballon_jaune.1 share/doc/ballon_jaune/README.md \
    share/doc/ballon_jaune/copyright share/doc/ballon_jaune/docs/ballon.png; do
    [ -f "$work/prefix/$f" ] || fail "not installed: $f"
done

# The plain build's program recolours the sample: the reference.
mkdir "$work/ref"
"$build/make_sample" "$work/ref/ballon.BMP"
(cd "$work/ref" && "$build/ballon_jaune" </dev/null >stdout)
same() { # name folder stdout: its ballon_jaune.BMP and console lines against the reference
    cmp "$work/ref/ballon_jaune.BMP" "$2/ballon_jaune.BMP"
    cmp "$3" "$2/stdout"
    echo "$1: same picture and console lines as the plain build's"
}
run_in() { # folder program...
    local dir=$1
    shift
    cp "$work/ref/ballon.BMP" "$dir/"
    (cd "$dir" && timeout 120 "$@" </dev/null >stdout)
}

for arch in amd64 arm64; do
    mkdir "$work/deb-$arch" "$work/tgz-$arch"
    dpkg-deb -x "$release/${deb[$arch]}" "$work/deb-$arch/root"
    tar xzf "$release/${tgz[$arch]}" -C "$work/tgz-$arch"
    cmp "$work/deb-$arch/root/usr/bin/ballon_jaune" "$work/tgz-$arch/"*/bin/ballon_jaune
    # shellcheck disable=SC2086 # run is a command or nothing
    run_in "$work/deb-$arch" ${run[$arch]} "$work/deb-$arch/root/usr/bin/ballon_jaune"
    same "${deb[$arch]} and ${tgz[$arch]}" "$work/deb-$arch" "$work/ref/stdout"
done

mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$release/$zip")
[ "$(ls "$work/zip")" = "$(printf '%s\n' README.txt ballon.BMP ballon_jaune.exe)" ] || fail "the zip's files"
cmp "$work/ref/ballon.BMP" "$work/zip/ballon.BMP" # the sample it ships
[ "$(grep -c $'\r$' "$work/zip/README.txt")" = "$(wc -l <"$work/zip/README.txt")" ] ||
    fail "README.txt: not every line ends in CR LF"
sed 's/$/\r/' "$work/ref/stdout" >"$work/stdout.crlf"
# Wine now and then fails to start and prints nothing: such a start is made again.
for try in 1 2 3; do
    run_in "$work/zip" wine "$work/zip/ballon_jaune.exe" && [ -s "$work/zip/stdout" ] && break
    [ "$try" != 3 ] || fail "the exe did not run under Wine"
done
same "$zip" "$work/zip" "$work/stdout.crlf"

echo "== the exe's resources"
exe=$work/zip/ballon_jaune.exe
wrestool -l "$exe"
wrestool -x -t 14 "$exe" >"$work/icon.ico"
sizes=$(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ')
[ "$sizes" = "16 24 32 48 256 " ] || fail "icon sizes: $sizes"
echo "icon: $sizes"
wrestool -x --raw -t 16 "$exe" >"$work/version.res"
strings -el "$work/version.res" >"$work/version.txt"
copyright=$(grep -m1 '^Copyright' "$root/LICENSE")
for field in "FileVersion $version" "ProductVersion $version" "ProductName ballon_jaune" \
    "LegalCopyright $copyright" "OriginalFilename ballon_jaune.exe"; do
    # Each value follows its name, on the next line.
    grep -A1 -x -F "${field%% *}" "$work/version.txt" | tail -1 | grep -q -x -F "${field#* }" ||
        fail "version resource: no ${field%% *} \"${field#* }\""
done
grep -q -x 'FileDescription' "$work/version.txt" || fail "version resource: no FileDescription"
# The fixed part holds the numbers: after its signature FEEF04BD, the struct
# version, then file and product versions as major.minor, patch.build.
IFS=. read -r major minor patch <<<"$version"
fixed=$(printf '%08x%08x' $(((major << 16) | minor)) $((patch << 16)))
fixed_le=$(sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/g' <<<"$fixed")
od -An -tx1 -v "$work/version.res" | tr -d ' \n' | grep -q "bd04effe00000100${fixed_le}${fixed_le}" ||
    fail "version resource: file and product versions are not $version.0"
echo "version resource: $version.0"
flags=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/^DllCharacteristics/ {print $2}')
(((0x$flags & 0x160) == 0x160)) || fail "DllCharacteristics $flags lacks high-entropy ASLR or DEP (0x160)"
echo "DllCharacteristics: $flags (high-entropy ASLR, dynamic base, DEP)"
echo "packages: SHA256SUMS, lintian, man page, install, 2 .debs, 2 tarballs, the zip and the exe all checked"
