#!/bin/sh
# The window's draw-to-window times under Wine, as the Windows window test
# measures them (tests/windows/show_window.sh: five draws by vexashow.exe,
# each timed from the end of the drawing program to the first capture of
# the window that differs).  Needs a configured and built mingw tree.
# Usage: bench/windows_window.sh [RUNS] (default 3); prints every time in ms
# and their median and maximum.
set -eu
cd "$(dirname "$0")/.."
runs=${1:-3}
all=""
i=0
while [ "$i" -lt "$runs" ]; do
    out=$(ctest --test-dir build/mingw -R '^windows_show_window$' -V 2>&1) || { echo "$out" | tail -20; exit 1; }
    all="$all $(echo "$out" | sed -n 's/.*Windows: change seen in the window after (ms): //p')"
    i=$((i + 1))
done
echo "Windows (Wine) draw-to-window ms:$all"
echo "$all" | tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { printf "median %s ms, max %s ms over %d draws\n", v[int((NR + 1) / 2)], v[NR], NR }'
