#!/bin/sh
# mingw-deps.sh sources adds deb-src to the package sources of this release
# and to nothing else: here on a folder of sources files made for the test
# (mingw-deps.sh deb-src FOLDER CODENAME, what sources does to
# /etc/apt/sources.list.d).
#
# Usage: deb_src_test.sh MINGW_DEPS_SH
set -u
script=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/vexa-deb-src-XXXXXX") || exit 2
trap 'rm -rf "$dir"' EXIT

cat >"$dir/debian.sources" <<'END'
# The release and its updates.
Types: deb
URIs: http://archive.invalid/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://archive.invalid/debian-security
Suites: bookworm-security
Components: main

Types: deb deb-src
URIs: http://archive.invalid/debian
Suites: bookworm-backports
Components: main

Types: deb
Enabled: no
URIs: http://archive.invalid/debian
Suites: bookworm-proposed-updates
Components: main

Types: deb
URIs: http://archive.invalid/debian
Suites: bookworm trixie
Components: main
END
cat >"$dir/other.sources" <<'END'
Types: deb
URIs: http://other.invalid/node
Suites: nodistro
Components: main
END
printf 'Types: deb\nURIs: http://archive.invalid/debian\nSuites: bookworm\n' >"$dir/last-line.sources"
printf 'Types: deb\nSuites: bookworm\nURIs: x\n' >"$dir/off.sources.disabled"
cp "$dir/other.sources" "$dir/other.want"
cp "$dir/off.sources.disabled" "$dir/off.want"
sed -e '2s/$/ deb-src/' -e '8s/$/ deb-src/' "$dir/debian.sources" >"$dir/debian.want"
printf 'Types: deb deb-src\nURIs: http://archive.invalid/debian\nSuites: bookworm\n' >"$dir/last-line.want"

failures=0
fail() { echo "$*"; failures=$((failures + 1)); }

changed=$(sh "$script" deb-src "$dir" bookworm) || fail "status $? on the first run"
[ "$changed" = "$(printf '%s\n%s' "$dir/debian.sources" "$dir/last-line.sources")" ] || fail "changed files: $changed"
for f in debian.sources:debian.want other.sources:other.want last-line.sources:last-line.want \
    off.sources.disabled:off.want; do
    got=${f%%:*}
    cmp -s "$dir/$got" "$dir/${f#*:}" || { fail "$got:"; diff "$dir/${f#*:}" "$dir/$got"; }
done
# A second run finds nothing to add.
changed=$(sh "$script" deb-src "$dir" bookworm) || fail "status $? on the second run"
[ -z "$changed" ] || fail "changed again: $changed"
cmp -s "$dir/debian.sources" "$dir/debian.want" || fail "debian.sources changed by the second run"
ls "$dir" | grep -v -e '\.sources$' -e '\.want$' -e '\.disabled$' && fail "files left behind"

[ "$failures" -eq 0 ] && echo "deb-src added where it belongs, and nowhere else"
[ "$failures" -eq 0 ]
