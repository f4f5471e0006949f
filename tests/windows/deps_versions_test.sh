#!/bin/sh
# The source versions mingw-deps.sh build tries for a library, in order:
# the installed -dev package's own, then the others of the same upstream
# release, newest first by Debian's ordering.  apt-cache is a stand-in here
# that lists the versions of each case.
#
# Usage: deps_versions_test.sh MINGW_DEPS_SH
set -u
script=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/vexa-deps-versions-XXXXXX") || exit 2
trap 'rm -rf "$dir"' EXIT
cat >"$dir/apt-cache" <<'END'
#!/bin/sh
# apt-cache showsrc --only-source SOURCE: the versions in $VERSIONS.
for v in $VERSIONS; do printf 'Package: %s\nVersion: %s\n\n' "$3" "$v"; done
END
chmod +x "$dir/apt-cache"

failures=0
# check WANTED "LISTED" "EXPECTED"
check() {
    PATH="$dir:$PATH" VERSIONS=$2 sh "$script" candidates lib "$1" >"$dir/out"
    status=$?
    got=$(tr '\n' ' ' <"$dir/out")
    if [ "$status" -ne 0 ] || [ "$got" != "$3" ]; then
        echo "wanted $1 of [$2]: got [$got] (status $status), expected [$3]"
        failures=$((failures + 1))
    fi
}
# The installed version the only one listed.
check 1:2.1.5-2 "1:2.1.5-2" "1:2.1.5-2 "
check 2.26.5+dfsg-1 "2.26.5+dfsg-1" "2.26.5+dfsg-1 "
# Listed with others: it first, then the rest of its upstream release,
# newest first (u10 after u9 by Debian's ordering, not by the letters).
check 1.6.39-2+deb12u4 "1.6.39-2+deb12u5 1.6.39-2+deb12u4 1.6.39-2+deb12u10 1.6.39-2+deb12u9" \
    "1.6.39-2+deb12u4 1.6.39-2+deb12u10 1.6.39-2+deb12u9 1.6.39-2+deb12u5 "
# Not listed (replaced by updates): the others of its upstream release only.
check 1.6.39-2+deb12u4 "1.6.40-1 1.6.39-2+deb12u5 1.6.39-2+deb12u6 1.6.38-1" "1.6.39-2+deb12u6 1.6.39-2+deb12u5 "
# None of its release: nothing.
check 1.6.39-2 "1.6.40-1" ""
check 1.6.39-2 "" ""
[ "$failures" -eq 0 ] && echo "the versions tried, in the order tried"
[ "$failures" -eq 0 ]
