#!/usr/bin/env bash
# The checks of what the release stages, a kind at a time: each target's
# NAME.package test (NAME.hardening for a build that ships nothing) runs its
# kind's checks with what its record says, and release.staging those of the
# release as a whole. Every check runs, whatever failed before it, and each
# failure is named; the status is 1 if any failed.
#
#   bash packaging/check.sh KIND KEY=VALUE...
#
#   staging  staging= record= bytes= downloads=: SHA256SUMS matches the files
#            and lists the downloads and the record alone; the record names
#            this commit, its SOURCE_DATE_EPOCH and each package of bytes
#   deb      lintian -I --pedantic (nothing to say, but for the one override
#            in packaging/lintian-overrides), its Architecture, that its
#            Depends names the packages of depends=, that it is dynamic
#   tarball  one folder named after it, its program static
#   test     the program's hardening alone
#   zip      its files (files=), the sample, its texts' CR LF line ends, its
#            run under Wine, the exe's icon, version resource, ASLR and DEP
#
# A .deb and a tarball hold what `cmake --install` installs, their man pages
# render without a warning, and their program is the one the tests ran, with
# the hardening of hardening= (pie, relro, now, ssp, fortify). Every program
# that ships, run as run= says, makes the same yellow copy of the sample,
# with the same console lines, as the plain build's program in reference=.
# The other keys: name= the target, program= what its tests ran, build= its
# build folder, download= its file in the staging folder, version=.
set -uo pipefail
export LC_ALL=C.UTF-8 # sort and ls in byte order, and any path still read right
kind=${1-}
shift
declare -A arg
for pair in "$@"; do
    arg[${pair%%=*}]=${pair#*=}
done
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
# Says what was checked, unless a check since BEFORE (a count of failures) failed.
passed() { # before words...
    local before=$1
    shift
    [ "$failures" != "$before" ] || echo "$*"
}

# The plain build's program recolours the sample: the reference.
reference() {
    mkdir "$work/ref"
    "${arg[reference]}/make_sample" "$work/ref/ballon.BMP" || fail "make_sample"
    (cd "$work/ref" && "${arg[reference]}/ballon_jaune" </dev/null >stdout) || fail "the plain build's program"
}
# Runs a program in FOLDER on the sample; the same picture and console lines
# as the reference's, whose lines are in STDOUT.
same_run() { # label folder stdout command...
    local label=$1 dir=$2 stdout=$3 before=$failures
    shift 3
    cp "$work/ref/ballon.BMP" "$dir/"
    (cd "$dir" && timeout 120 "$@" </dev/null >stdout) || fail "$label: its run ended with status $?"
    cmp "$work/ref/ballon_jaune.BMP" "$dir/ballon_jaune.BMP" || fail "$label: another ballon_jaune.BMP"
    cmp "$stdout" "$dir/stdout" || fail "$label: other console lines"
    passed "$before" "$label: same picture and console lines as the plain build's"
}

# What a plain install holds, as the Linux downloads hold it: the man pages
# and the changelog compressed.
installed() {
    (cd "$work/prefix" && find . -type f | sed 's|^\./||; s/ballon_jaune\.1$/&.gz/; s|/changelog$|&.gz|' | sort)
}

# The hardening of hardening=: from the program's ELF headers where they
# show it, and from the flags its build recorded where nothing in the binary
# has to (a program with no guarded frame has no canary to see).
hardened() { # label program
    local label=$1 program=$2 flags feature before=$failures
    flags=$(grep -E '^ *"command": .*main\.cpp' "${arg[build]}/compile_commands.json") ||
        fail "$label: ${arg[build]}/compile_commands.json has no compile of main.cpp"
    for feature in ${arg[hardening]}; do
        case $feature in
        pie) readelf -hW "$program" | grep -q 'Type: *DYN' || fail "$label: not PIE" ;;
        relro) readelf -lW "$program" | grep -q GNU_RELRO || fail "$label: no RELRO" ;;
        now) readelf -dW "$program" | grep -q -E 'BIND_NOW|Flags:.* NOW' || fail "$label: not bind-now" ;;
        ssp) grep -q -e '-fstack-protector-strong' <<<"$flags" || fail "$label: built without the stack protector" ;;
        fortify)
            grep -q -e '-D_FORTIFY_SOURCE=[1-3]' <<<"$flags" && grep -q -E -e '-O[1-3s]' <<<"$flags" ||
                fail "$label: built without fortify"
            ;;
        *) fail "unknown hardening $feature" ;;
        esac
    done
    passed "$before" "$label: ${arg[hardening]:-no} hardening, as its record says"
}

# What a .deb and a tarball share, their files under TREE (the prefix).
linux_download() { # tree
    local tree=$1 pages page warnings run before
    env -u DESTDIR cmake --install "${arg[reference]}" --prefix "$work/prefix" >/dev/null || fail "cmake --install"
    [ "$(cd "$tree" && find . -type f | sed 's|^\./||' | grep -v '^share/lintian/' | sort)" = "$(installed)" ] ||
        fail "${arg[download]##*/} holds other files than cmake --install"
    # The English page, and the French one where `man -L fr` looks.
    pages=$(cd "$tree" && find share/man -name '*.1.gz' | sort)
    [ "$pages" = "$(printf '%s\n' share/man/fr/man1/ballon_jaune.1.gz share/man/man1/ballon_jaune.1.gz)" ] ||
        fail "its man pages are ${pages//$'\n'/ }, not the English and the French one"
    before=$failures
    for page in $pages; do
        warnings=$(MANWIDTH=80 man --warnings -l "$tree/$page" 2>&1 >/dev/null) || fail "man cannot show $page"
        [ -z "$warnings" ] || fail "$page: $warnings"
    done
    passed "$before" "man pages rendered without a warning: ${pages//$'\n'/ }"
    cmp "${arg[program]}" "$tree/bin/ballon_jaune" || fail "not the program that the tests ran"
    hardened "${arg[download]##*/}" "$tree/bin/ballon_jaune"
    read -r -a run <<<"${arg[run]}"
    reference
    mkdir "$work/run"
    same_run "${arg[download]##*/}" "$work/run" "$work/ref/stdout" "${run[@]}" "$tree/bin/ballon_jaune"
}

case $kind in
staging)
    release=${arg[staging]} record=${arg[record]}
    before=$failures
    (cd "$release" && sha256sum --strict -c SHA256SUMS) || fail "SHA256SUMS does not match the files"
    want=$(tr ' ' '\n' <<<"${arg[downloads]}" | grep -v -x SHA256SUMS | sort)
    [ "$(awk '{print $2}' "$release/SHA256SUMS")" = "$want" ] ||
        fail "SHA256SUMS does not list the downloads and the record alone"
    grep -q "^Commit: $(git -C "$root" rev-parse HEAD)" "$release/$record" || fail "the record names another commit"
    grep -q -x "SOURCE_DATE_EPOCH: [0-9]*" "$release/$record" || fail "the record has no SOURCE_DATE_EPOCH"
    for package in ${arg[bytes]}; do
        grep -q -E "^ ${package//+/\\+}(:[a-z0-9]+)? [^ ]+$" "$release/$record" || fail "the record lacks $package"
    done
    passed "$before" "SHA256SUMS and the record: checked"
    ;;
deb)
    deb=${arg[download]}
    # O: lines are overridden hints and N: lines their reasons. The one
    # override is explained in packaging/lintian-overrides; lintian would
    # report it unused if the program ever called a fortified function.
    before=$failures
    report=$(lintian -I --pedantic --show-overrides --fail-on error,warning "$deb" 2>/dev/null) || fail "lintian: $report"
    hints=$(grep -v -E '^(O|N): ' <<<"$report")
    [ -z "$hints" ] || fail "lintian: $hints"
    [ "$(grep '^O: ' <<<"$report")" = "O: ballon-jaune: hardening-no-fortify-functions [usr/bin/ballon_jaune]" ] ||
        fail "lintian overrides: $(grep '^O: ' <<<"$report")"
    passed "$before" "lintian: nothing to say but the one override"
    arch=$(dpkg-deb -f "$deb" Architecture)
    [ "${deb##*/}" = "ballon-jaune_${arg[version]}_$arch.deb" ] || fail "Architecture is $arch"
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    [ "$(sed 's/ ([^)]*)//g; s/, / /g' <<<"$depends")" = "${arg[depends]}" ] ||
        fail "Depends should name ${arg[depends]}, as the record says"
    # Each with the least version that its symbols need, as dpkg-shlibdeps gives it.
    [[ $depends =~ ^[a-z0-9.+-]+\ \(\>=\ [0-9][^\)]*\)(,\ [a-z0-9.+-]+\ \(\>=\ [0-9][^\)]*\))*$ ]] ||
        fail "Depends should give each package its least version"
    dpkg-deb -x "$deb" "$work/deb" || fail "dpkg-deb cannot unpack it"
    # Linked as Debian policy wants, against the system's libraries.
    readelf -lW "$work/deb/usr/bin/ballon_jaune" | grep -q INTERP || fail "its program is not dynamic"
    linux_download "$work/deb/usr"
    ;;
tarball)
    tarball=${arg[download]}
    top=$(basename "$tarball" .tar.gz)
    mkdir "$work/tar"
    tar xzf "$tarball" -C "$work/tar" || fail "tar cannot unpack it"
    [ "$(ls "$work/tar")" = "$top" ] || fail "not one folder $top"
    # Static: no interpreter and no library to load.
    headers=$(readelf -lW -dW "$work/tar/$top/bin/ballon_jaune") || fail "readelf cannot read its program"
    ! grep -q INTERP <<<"$headers" || fail "its program needs an interpreter"
    ! grep -q NEEDED <<<"$headers" || fail "its program needs a shared library"
    linux_download "$work/tar/$top"
    ;;
test)
    hardened "${arg[name]}" "${arg[program]}"
    ;;
zip)
    zip=${arg[download]}
    mkdir "$work/zip"
    (cd "$work/zip" && cmake -E tar xf "$zip") || fail "cannot unpack it"
    [ "$(ls "$work/zip")" = "$(tr ' ' '\n' <<<"${arg[files]}" | sort)" ] || fail "its files are not ${arg[files]}"
    reference
    cmp "$work/ref/ballon.BMP" "$work/zip/ballon.BMP" || fail "its ballon.BMP is not the sample"
    cmp "${arg[program]}" "$work/zip/ballon_jaune.exe" || fail "not the exe that the tests ran"
    for text in "$work"/zip/*.txt; do
        [ "$(grep -c $'\r$' "$text")" = "$(wc -l <"$text")" ] || fail "${text##*/}: not every line ends in CR LF"
    done
    sed 's/$/\r/' "$work/ref/stdout" >"$work/stdout.crlf"
    mkdir "$work/run"
    cp "$work/zip/ballon_jaune.exe" "$work/run/"
    same_run "${zip##*/}" "$work/run" "$work/stdout.crlf" sh "$root/tests/wine.sh" run "$work/run/ballon_jaune.exe"

    exe=$work/zip/ballon_jaune.exe
    wrestool -l "$exe"
    before=$failures
    wrestool -x -t 14 "$exe" >"$work/icon.ico" || fail "the exe has no icon"
    sizes=$(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ')
    [ "$sizes" = "16 24 32 48 256 " ] || fail "icon sizes: $sizes"
    passed "$before" "icon: $sizes"
    before=$failures
    wrestool -x --raw -t 16 "$exe" >"$work/version.res" || fail "the exe has no version resource"
    strings -el "$work/version.res" >"$work/version.txt"
    copyright=$(grep -m1 '^Copyright' "$root/LICENSE")
    version=${arg[version]}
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
    passed "$before" "version resource: $version.0"
    before=$failures
    # The toolchain's own objdump, as its build found it.
    objdump=$(sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' "${arg[build]}/CMakeCache.txt")
    flags=$("$objdump" -p "$exe" | awk '/^DllCharacteristics/ {print $2}')
    (((0x${flags:-0} & 0x160) == 0x160)) || fail "DllCharacteristics ${flags:-unknown} lacks high-entropy ASLR or DEP (0x160)"
    passed "$before" "DllCharacteristics: $flags (high-entropy ASLR, dynamic base, DEP)"
    ;;
*)
    echo "usage: $0 staging|deb|tarball|test|zip KEY=VALUE..." >&2
    exit 2
    ;;
esac

if [ "$failures" != 0 ]; then
    echo "$kind ${arg[name]-}: $failures checks failed, named above" >&2
    exit 1
fi
echo "$kind ${arg[name]-}: every check passed"
