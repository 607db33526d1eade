#!/usr/bin/env bash
# Checks the downloads that the release stages, for every target of
# packaging/targets.cmake (BUILD_DIR/targets.tsv); the release's last test
# runs it. SHA256SUMS and the record; each .deb with lintian -I --pedantic
# (nothing to say, but for the one override in packaging/lintian-overrides),
# its architecture and Depends; the man page; that `cmake --install` and the
# Linux downloads install the same files; for each Linux program, that it is
# the one the tests ran, its linking and the hardening its row names; that
# each program makes the same yellow copy of the sample, with the same
# console lines, as the plain build's program; the exe's icon, version
# resource, ASLR and DEP; and that the README names every download.
#
#   bash packaging/check.sh STAGING_DIR BUILD_DIR VERSION
set -euo pipefail
export LC_ALL=C.UTF-8 # sort and ls in byte order, and any path still read right
release=$(cd "$1" && pwd) build=$(cd "$2" && pwd) version=$3
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
record=ballon_jaune-${version}-buildinfo.txt
mapfile -t rows <"$build/targets.tsv"
field() { cut -f"$2" <<<"$1"; } # row, column: 1 name, 2 ships, 3 download, 4 program, 5 build dir, 6 hardening, 7 runs

echo "== SHA256SUMS and the record"
(cd "$release" && sha256sum --strict -c SHA256SUMS)
want=$( (for row in "${rows[@]}"; do [ "$(field "$row" 2)" = none ] || field "$row" 3; done; echo "$record") | sort)
[ "$(awk '{print $2}' "$release/SHA256SUMS")" = "$want" ] || fail "SHA256SUMS does not list the downloads and the record alone"
grep -q "^Commit: $(git -C "$root" rev-parse HEAD)" "$release/$record" || fail "the record names another commit"
grep -q -x "SOURCE_DATE_EPOCH: [0-9]*" "$release/$record" || fail "the record has no SOURCE_DATE_EPOCH"
for package in $(awk '!/^#/ && $3 == "bytes" {print $1}' "$root/packaging/packages.txt"); do
    grep -q -E "^ ${package//+/\\+}(:[a-z0-9]+)? [^ ]+$" "$release/$record" || fail "the record lacks $package"
done

echo "== man page"
warnings=$(MANWIDTH=80 man --warnings -l "$build/ballon_jaune.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "$warnings"

# What a plain install holds, as the Linux downloads hold it: the man page
# and the changelog compressed.
env -u DESTDIR cmake --install "$build" --prefix "$work/prefix" >/dev/null
installed=$(cd "$work/prefix" && find . -type f | sed 's|^\./||; s/ballon_jaune\.1$/&.gz/; s|/changelog$|&.gz|' | sort)
echo "cmake --install: $(wc -l <<<"$installed") files"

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

# The hardening that a Linux program's row names: from its ELF headers where
# they show it, and from the flags its build recorded where nothing in the
# binary has to (a program with no guarded frame has no canary to see).
hardened() { # name program build_dir hardening
    local name=$1 program=$2 dir=$3 hardening=$4 flags feature
    flags=$(grep -E '^ *"command": .*main\.cpp' "$dir/compile_commands.json") ||
        fail "$name: $dir/compile_commands.json has no compile of main.cpp"
    for feature in $hardening; do
        case $feature in
        pie) readelf -hW "$program" | grep -q 'Type: *DYN' || fail "$program is not PIE" ;;
        relro) readelf -lW "$program" | grep -q GNU_RELRO || fail "$program has no RELRO" ;;
        now) readelf -dW "$program" | grep -q -E 'BIND_NOW|Flags:.* NOW' || fail "$program is not bind-now" ;;
        ssp) grep -q -e '-fstack-protector-strong' <<<"$flags" || fail "$program: built without the stack protector" ;;
        fortify)
            grep -q -e '-D_FORTIFY_SOURCE=[1-3]' <<<"$flags" && grep -q -E -e '-O[1-3s]' <<<"$flags" ||
                fail "$program: built without fortify"
            ;;
        *) fail "unknown hardening $feature" ;;
        esac
    done
    echo "$name: ${hardening:-no} hardening, as its row says"
}

for row in "${rows[@]}"; do
    name=$(field "$row" 1) ships=$(field "$row" 2) download=$(field "$row" 3) program=$(field "$row" 4)
    dir=$(field "$row" 5) hardening=$(field "$row" 6) runs=$(field "$row" 7)
    run=${runs%%;*}
    [ "$run" = native ] && run=""
    mkdir "$work/$name"
    case $ships in
    deb)
        echo "== $download"
        # O: lines are overridden hints and N: lines their reasons. The one
        # override is explained in packaging/lintian-overrides; lintian would
        # report it unused if the program ever called a fortified function.
        report=$(lintian -I --pedantic --show-overrides --fail-on error,warning "$release/$download" 2>/dev/null) ||
            fail "lintian: $report"
        hints=$(grep -v -E '^(O|N): ' <<<"$report" || true)
        [ -z "$hints" ] || fail "lintian: $hints"
        [ "$(grep '^O: ' <<<"$report" || true)" = "O: ballon-jaune: hardening-no-fortify-functions [usr/bin/ballon_jaune]" ] ||
            fail "lintian overrides: $(grep '^O: ' <<<"$report")"
        arch=$(dpkg-deb -f "$release/$download" Architecture)
        [ "$download" = "ballon-jaune_${version}_$arch.deb" ] || fail "Architecture is $arch"
        depends=$(dpkg-deb -f "$release/$download" Depends)
        echo "Depends: $depends"
        [[ $depends =~ ^libc6\ \(\>=\ [0-9.]+\),\ libstdc\+\+6\ \(\>=\ [0-9.]+\)$ ]] ||
            fail "Depends should name libc6 and libstdc++6 alone"
        dpkg-deb -x "$release/$download" "$work/$name/root"
        [ "$(cd "$work/$name/root" && find . -type f | sed 's|^\./usr/||' | grep -v '^share/lintian/' | sort)" = "$installed" ] ||
            fail "$download holds other files than cmake --install"
        shipped=$work/$name/root/usr/bin/ballon_jaune
        # A .deb's program is linked as Debian policy wants, against the
        # system's libraries; the tarball of the same machine holds a static one.
        readelf -lW "$shipped" | grep -q INTERP || fail "$download: its program is not dynamic"
        ;;
    tarball)
        echo "== $download"
        tar xzf "$release/$download" -C "$work/$name"
        top=$(basename "$download" .tar.gz)
        [ "$(ls "$work/$name")" = "$top" ] || fail "$download: not one folder $top"
        [ "$(cd "$work/$name/$top" && find . -type f | sed 's|^\./||' | sort)" = "$installed" ] ||
            fail "$download holds other files than cmake --install"
        shipped=$work/$name/$top/bin/ballon_jaune
        # Static: no interpreter and no library to load.
        headers=$(readelf -lW -dW "$shipped") || fail "$download: readelf cannot read its program"
        ! grep -q INTERP <<<"$headers" || fail "$download: its program needs an interpreter"
        ! grep -q NEEDED <<<"$headers" || fail "$download: its program needs a shared library"
        ;;
    *)
        shipped=""
        # A build that ships nothing is still built as its row says.
        [ -z "$hardening" ] || hardened "$name" "$program" "$dir" "$hardening"
        ;;
    esac
    if [ -n "$shipped" ]; then
        cmp "$program" "$shipped" || fail "$download: not the program that the tests ran"
        hardened "$download" "$shipped" "$dir" "$hardening"
        # shellcheck disable=SC2086 # run is a command and its options, or nothing
        run_in "$work/$name" $run "$shipped"
        same "$download" "$work/$name" "$work/ref/stdout"
    fi
done

for row in "${rows[@]}"; do
    [ "$(field "$row" 2)" = zip ] || continue
    zip=$(field "$row" 3)
    echo "== $zip"
    mkdir "$work/zip"
    (cd "$work/zip" && cmake -E tar xf "$release/$zip")
    [ "$(ls "$work/zip")" = "$(printf '%s\n' README.txt ballon.BMP ballon_jaune.exe)" ] || fail "the zip's files"
    cmp "$work/ref/ballon.BMP" "$work/zip/ballon.BMP" # the sample it ships
    cmp "$(field "$row" 4)" "$work/zip/ballon_jaune.exe" || fail "$zip: not the exe that the tests ran"
    [ "$(grep -c $'\r$' "$work/zip/README.txt")" = "$(wc -l <"$work/zip/README.txt")" ] ||
        fail "README.txt: not every line ends in CR LF"
    sed 's/$/\r/' "$work/ref/stdout" >"$work/stdout.crlf"
    run_in "$work/zip" sh "$root/tests/wine.sh" run "$work/zip/ballon_jaune.exe" || fail "the exe did not run under Wine"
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
    for f in "FileVersion $version" "ProductVersion $version" "ProductName ballon_jaune" \
        "LegalCopyright $copyright" "OriginalFilename ballon_jaune.exe"; do
        # Each value follows its name, on the next line.
        grep -A1 -x -F "${f%% *}" "$work/version.txt" | tail -1 | grep -q -x -F "${f#* }" ||
            fail "version resource: no ${f%% *} \"${f#* }\""
    done
    grep -q -x 'FileDescription' "$work/version.txt" || fail "version resource: no FileDescription"
    # The fixed part holds the numbers: after its signature FEEF04BD, the
    # struct version, then file and product versions as major.minor, patch.build.
    IFS=. read -r major minor patch <<<"$version"
    fixed=$(printf '%08x%08x' $(((major << 16) | minor)) $((patch << 16)))
    fixed_le=$(sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/g' <<<"$fixed")
    od -An -tx1 -v "$work/version.res" | tr -d ' \n' | grep -q "bd04effe00000100${fixed_le}${fixed_le}" ||
        fail "version resource: file and product versions are not $version.0"
    echo "version resource: $version.0"
    flags=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/^DllCharacteristics/ {print $2}')
    (((0x$flags & 0x160) == 0x160)) || fail "DllCharacteristics $flags lacks high-entropy ASLR or DEP (0x160)"
    echo "DllCharacteristics: $flags (high-entropy ASLR, dynamic base, DEP)"
done

for row in "${rows[@]}"; do
    [ "$(field "$row" 2)" = page ] || continue
    cmp "$(field "$row" 4)" "$release/$(field "$row" 3)" || fail "$(field "$row" 3): not the page that the tests ran"
done

echo "== the README's downloads"
named=$(grep -o -E "ballon[-_]jaune[-_]${version//./\\.}[^\` |]*\.(deb|tar\.gz|zip|html|txt)" "$root/README.md" | sort -u)
[ "$named" = "$want" ] ||
    fail "the README names other downloads than the table: $(diff <(echo "$named") <(echo "$want") || true)"
echo "packages: SHA256SUMS, the record, lintian, the man page, install, and every download checked"
