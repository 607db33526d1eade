#!/usr/bin/env bash
# Installs a .deb as a user would, with `apt-get install ./x.deb`, in a fresh
# minbase root of a Debian release; runs its program there on the sample,
# where it must print and write what the reference program does here; checks
# that its man pages, English and French, are where man looks for them; then
# purges it and checks that nothing of it is left, and nothing else gone.
# debootstrap makes the root once, from the archive that this machine's apt
# uses and checked against Debian's keyring, in a temporary folder of this
# test's own: it cannot work under a path with a space, as CACHE_DIR's may
# be. CACHE_DIR keeps a tarball of it for the next run. Needs root, for
# debootstrap and chroot; skips (77) without, or without debootstrap.
#
#   bash tests/debian_root.sh DEB SUITE CACHE_DIR REFERENCE MAKE_SAMPLE
set -euo pipefail
deb=$1 suite=$2 cache=$3 reference=$4 make_sample=$5
if [ "$(id -u)" != 0 ] || ! command -v chroot >/dev/null; then
    echo "skipped: debootstrap and chroot need root"
    exit 77
fi
if ! command -v debootstrap >/dev/null; then
    echo "skipped: no debootstrap (apt-get install debootstrap)"
    exit 77
fi
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# The first archive that apt's sources give for the suite, in either format.
mirror() {
    {
        for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            [ ! -f "$list" ] || sed 's/\[[^]]*\]//' "$list" | awk -v suite="$suite" '$1 == "deb" && $3 == suite {print $2}'
        done
        for sources in /etc/apt/sources.list.d/*.sources; do
            [ ! -f "$sources" ] || awk -v suite="$suite" '
                BEGIN { RS = ""; FS = "\n" }
                {
                    types = uris = suites = enabled = ""
                    for (i = 1; i <= NF; i++) {
                        if ($i ~ /^Types:/) types = " " substr($i, 7) " "
                        if ($i ~ /^URIs:/) uris = substr($i, 6)
                        if ($i ~ /^Suites:/) suites = " " substr($i, 8) " "
                        if ($i ~ /^Enabled:/) enabled = substr($i, 9)
                    }
                    gsub(/[ \t]+/, " ", types); gsub(/[ \t]+/, " ", suites)
                    if (types ~ / deb / && index(suites, " " suite " ") && enabled !~ /no/) {
                        split(uris, u, " "); print u[1]
                    }
                }' "$sources"
        done
    } | head -1
}

tarball=$cache/$suite-minbase.tar
if [ ! -f "$tarball" ]; then
    archive=$(mirror)
    [ -n "$archive" ] || fail "apt's sources name no archive for $suite"
    echo "making a $suite minbase root from $archive, once, into $tarball"
    # debootstrap runs chroot on the root's path unquoted.
    new=$work/$suite.new
    case $new in
    *[[:space:]]*) fail "debootstrap cannot make a root in $new, whose path has a space: set TMPDIR to another folder" ;;
    esac
    mkdir -p "$cache"
    debootstrap --variant=minbase --keyring="$keyring" "$suite" "$new" "$archive" \
        >"$cache/$suite.log" 2>&1 || { tail -20 "$cache/$suite.log"; fail "debootstrap failed"; }
    tar -cf "$tarball.part" -C "$new" .
    rm -rf "$new"
    mv "$tarball.part" "$tarball"
fi
root=$work/root
mkdir "$root"
tar -xf "$tarball" -C "$root"
# What is there before, apart from /tmp and what apt and dpkg keep of their
# own work (their logs, caches and state).
files() {
    (cd "$root" && find . -xdev ! -path './tmp/*' | sort |
        grep -v -E '^\./var/(log|cache|lib/apt|lib/dpkg)/')
}
files >"$work/before"
in_root() { # command...: as root in the root, with nothing of this environment
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C DEBIAN_FRONTEND=noninteractive chroot "$root" "$@"
}

cp "$deb" "$root/tmp/"
package=$(dpkg-deb -f "$deb" Package)
in_root sh -c 'cd /tmp && exec apt-get install -y -q -o Dpkg::Use-Pty=0 "./$0"' "${deb##*/}" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get install ./${deb##*/} failed"; }

# On PATH, run in a folder as a user would, on the sample.
mkdir "$work/ref" "$root/tmp/run"
"$make_sample" "$work/ref/ballon.BMP"
cp "$work/ref/ballon.BMP" "$root/tmp/run/"
(cd "$work/ref" && "$reference" </dev/null >stdout)
in_root sh -c 'cd /tmp/run && exec ballon_jaune' </dev/null >"$work/stdout" || fail "ballon_jaune: status $?"
cmp "$work/ref/stdout" "$work/stdout" || fail "other console lines"
cmp "$work/ref/ballon_jaune.BMP" "$root/tmp/run/ballon_jaune.BMP" || fail "another ballon_jaune.BMP"
echo "installed with apt-get; ballon_jaune on PATH printed and wrote what the reference does"

# A minbase root has no man: this machine's looks in the root's manual tree
# as in its own, for each language (MANPATH, unlike -M, takes the
# languages' folders in too), and shows the page it finds.
for case in "C man1 NAME" "fr fr/man1 NOM"; do
    read -r language dir heading <<<"$case"
    found=$(MANPATH=$root/usr/share/man man -L "$language" -w ballon_jaune) || fail "man -L $language finds no page"
    [ "$found" = "$root/usr/share/man/$dir/ballon_jaune.1.gz" ] || fail "man -L $language finds $found"
    MANPATH=$root/usr/share/man man -L "$language" ballon_jaune 2>/dev/null | grep -q "^$heading" ||
        fail "man -L $language shows no $heading"
    echo "man -L $language: /usr/share/man/$dir/ballon_jaune.1.gz"
done

in_root apt-get purge -y -q -o Dpkg::Use-Pty=0 "$package" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get purge $package failed"; }
! in_root dpkg-query -W "$package" >/dev/null 2>&1 || fail "dpkg still knows $package after the purge"
files >"$work/after"
left=$(cd "$root" && find . -xdev ! -path './tmp/*' -iname '*ballon*')
[ -z "$left" ] || fail "left after the purge: $left"
diff "$work/before" "$work/after" || fail "the purge left the root otherwise than it was"
echo "purged: nothing of $package left, nothing else changed"
