#!/bin/sh
# The installer for Windows users, made by cpack as the package target makes
# it, run under Wine in the build's prefix:
#  - a silent install (/S) puts the files of the package in place (with the
#    studio page, a Start menu entry "vexa studio" to it), registers
#    the uninstaller for the user and adds the folder to the user's PATH once
#    (run twice); vexadump.exe then runs by name through PATH;
#  - the uninstaller, started as Windows starts it (the registry's
#    UninstallString, which returns at once and goes on in a copy of
#    itself), is waited for and leaves nothing: no file, no folder, no
#    registry key, the PATH as it was with what the user added since;
#  - the default folder: Program Files as administrator (Wine runs programs
#    as one), the user's own with /CurrentUser;
#  - a PATH the installer cannot hold whole (NSIS's strings are 1024
#    characters at most) is never cut short: it is left as it is, status 3,
#    and the uninstaller leaves it too; one that just fits is edited.
# Usage: installer_test.sh BUILD WINE_RUN SAMPLES VERSION WORK
set -eu
build=$1 wine_run=$2 samples=$3 version=$4 work=$5
fail() { echo "FAIL: $*" >&2; exit 1; }
wr() { "$wine_run" "$@"; }

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\vexa-tools'
env_key='HKCU\Environment'
max_strlen=1024

# reg_get KEY NAME: the value's text, or status 1 when there is none.
reg_get() {
    out=$(wr reg query "$1" /v "$2" 2>/dev/null) || return 1
    printf '%s\n' "$out" | tr -d '\r' | sed -n "s/^    $2    REG_[A-Z_]*    //p"
}
# path_set VALUE, or path_set with no argument: no PATH of the user's.
path_set() {
    if [ $# -eq 0 ]; then
        wr reg delete "$env_key" /v Path /f >/dev/null 2>&1 || true
    else
        wr reg add "$env_key" /v Path /t REG_EXPAND_SZ /d "$1" /f >/dev/null || fail "reg add Path"
    fi
}
path_is() {  # path_is WHAT [VALUE]: the PATH is VALUE, or there is none
    if [ $# -eq 1 ]; then
        if got=$(reg_get "$env_key" Path); then fail "$1: PATH is [$got], want none"; fi
    else
        got=$(reg_get "$env_key" Path) || fail "$1: no PATH, want [$2]"
        [ "$got" = "$2" ] || fail "$1: PATH is [$got], want [$2]"
    fi
}
# long_path N: a PATH of exactly N characters.
long_path() {
    awk -v n="$1" 'BEGIN { s = "C:\\keep"; i = 0
        while (length(s) < n) s = s sprintf(";C:\\tools\\%04d", i++)
        print substr(s, 1, n) }'
}
unix_path() { wr winepath -u "$1" | tr -d '\r'; }
temp=$(unix_path 'C:\users\'"$(wr cmd /c echo %USERNAME% | tr -d '\r')"'\Temp')

# install [OPTION...]: a silent install; $status its exit status, $instdir
# and $instunix where it went.
install() {
    status=0
    wr "$setup" /S "$@" || status=$?
    instdir=$(reg_get "$uninstall_key" InstallLocation) || fail "install $*: no uninstaller registered"
    instunix=$(unix_path "$instdir")
}
# uninstall: as Windows starts it, waited for until its copy has ended.
uninstall() {
    command=$(reg_get "$uninstall_key" QuietUninstallString) || fail "no QuietUninstallString"
    [ "$command" = "\"$instdir\\uninstall.exe\" /S" ] || fail "QuietUninstallString is [$command]"
    wr "$instdir\\uninstall.exe" /S || fail "uninstall.exe /S: status $?"
    tries=0
    # Its last step takes the uninstall key away.
    while [ -e "$instunix" ] || wr reg query "$uninstall_key" >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ $tries -lt 120 ] || fail "the uninstaller has not finished"
        sleep 0.5
    done
    [ ! -e "$instunix" ] || fail "uninstall left $(cd "$instunix" && find . | tr '\n' ' ')"
}
# A run cut short before leaves the prefix as a run of this test left it.
clean_prefix() {
    if old=$(reg_get "$uninstall_key" InstallLocation); then
        rm -rf "$(unix_path "$old")"
        wr reg delete "$uninstall_key" /f >/dev/null 2>&1 || true
    fi
    path_set
}

rm -rf "$work"
mkdir -p "$work/out" "$work/run"
start=$(date +%s)
cpack -G External --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack -G External"; }
setup=$work/out/vexa-tools-$version-setup.exe
[ -f "$setup" ] || fail "no vexa-tools-$version-setup.exe: $(ls "$work/out")"
echo "made $(basename "$setup") in $(($(date +%s) - start)) s"
stage=$(dirname "$(find "$work/out/_CPack_Packages" -name vexadump.exe)")
clean_prefix
trap clean_prefix EXIT

echo "--- for the user, twice over, with a PATH of two entries"
path_set 'C:\keep\one;C:\keep two'
for run in first second; do
    install /CurrentUser
    [ "$status" -eq 0 ] || fail "$run install: status $status"
done
localappdata=$(wr cmd /c echo %LOCALAPPDATA% | tr -d '\r')
[ "$instdir" = "$localappdata\\Programs\\vexa-tools" ] || fail "installed into $instdir"
# The files: the staged package and the uninstaller, byte for byte.
(cd "$stage" && find . -type f | LC_ALL=C sort) >"$work/want"
echo ./uninstall.exe >>"$work/want"
LC_ALL=C sort -o "$work/want" "$work/want"
(cd "$instunix" && find . -type f | LC_ALL=C sort) >"$work/got"
cmp -s "$work/want" "$work/got" || { diff "$work/want" "$work/got" >&2; fail "the files installed"; }
while read -r file; do
    [ "$file" = ./uninstall.exe ] || cmp "$stage/$file" "$instunix/$file" || fail "$file is not the packed one"
done <"$work/got"
for value in "DisplayName=vexa tools" "DisplayVersion=$version" "UninstallString=\"$instdir\\uninstall.exe\""; do
    got=$(reg_get "$uninstall_key" "${value%%=*}") || fail "the uninstall key has no ${value%%=*}"
    [ "$got" = "${value#*=}" ] || fail "${value%%=*} is [$got], want [${value#*=}]"
done
path_is "installed" "C:\\keep\\one;C:\\keep two;$instdir"
startmenu=$(unix_path "$(wr cmd /c echo %APPDATA% | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs")
if [ -f "$stage/studio/vexa-studio.html" ]; then
    [ -f "$startmenu/vexa studio.lnk" ] || fail "no Start menu entry for the studio in $startmenu"
    echo "the studio has its Start menu entry"
fi
# By name through PATH, from a folder without the program.
cp "$samples/face48.vxa" "$work/run/"
(cd "$work/run" && wr cmd /c vexadump.exe face48.vxa >out.txt 2>err.txt) ||
    fail "vexadump.exe through PATH: $(cat "$work/run/err.txt")"
cmp "$work/run/out.txt" "$samples/face48.txt" || fail "vexadump.exe through PATH printed another picture"
echo "vexadump.exe runs by name through PATH"
# The user adds a folder of their own; the uninstaller keeps it.
path_set "C:\\keep\\one;C:\\keep two;$instdir;C:\\added after"
uninstall
path_is "uninstalled" 'C:\keep\one;C:\keep two;C:\added after'
[ ! -e "$startmenu/vexa studio.lnk" ] || fail "the uninstaller left the studio's Start menu entry"
if (cd "$work/run" && wr cmd /c vexadump.exe face48.vxa >out.txt 2>&1); then
    fail "vexadump.exe still runs by name after the uninstall"
fi
echo "uninstalled: nothing left, the PATH as it was"

echo "--- as administrator, no PATH before"
path_set
install
[ "$status" -eq 0 ] || fail "install: status $status"
programfiles=$(wr cmd /c echo %ProgramFiles% | tr -d '\r')
[ "$instdir" = "$programfiles\\vexa-tools" ] || fail "installed into $instdir, want $programfiles\\vexa-tools"
path_is "installed" "$instdir"
uninstall
path_is "uninstalled"

echo "--- PATHs about as long as NSIS holds"
# The folder for the user is C:\users\NAME\AppData\Local\Programs\vexa-tools.
dirlen=$(printf '%s' "$localappdata\\Programs\\vexa-tools" | wc -c)
fits=$((max_strlen - 1 - 1 - dirlen))   # the PATH that comes out 1023 long
for case in "$fits:0" "$((fits + 1)):3" "1100:3" "4000:3"; do
    len=${case%:*} want=${case#*:}
    before=$(long_path "$len")
    path_set "$before"
    install /CurrentUser
    [ "$status" -eq "$want" ] || fail "PATH of $len: install status $status, want $want"
    if [ "$want" -eq 0 ]; then
        path_is "PATH of $len installed" "$before;$instdir"
    else
        path_is "PATH of $len installed" "$before"
    fi
    uninstall
    path_is "PATH of $len uninstalled" "$before"
    echo "PATH of $len characters: status $status, whole"
done

echo "--- the folder in PATH already (the user's own entry)"
upper=$(printf '%s' "$instdir" | tr a-z A-Z)
before="C:\\a;$upper\\;C:\\b"
path_set "$before"
install /CurrentUser
[ "$status" -eq 0 ] || fail "install: status $status"
path_is "installed" "$before"
uninstall
path_is "uninstalled" "$before"
echo "a PATH naming the folder already is left as it is"

# What stays in %TEMP% is NSIS's own: the copy of the uninstaller that ran,
# %TEMP%\~nsuN.tmp\Un.exe (under Wine it stays there until the next
# uninstall takes it away), and nothing of the package.
for left in "$temp"/~nsu*.tmp; do
    [ -e "$left" ] || continue
    for file in $(ls -A "$left"); do
        [ "$file" = Un.exe ] || fail "$left holds $file"
    done
done
echo "all done in $(($(date +%s) - start)) s"
