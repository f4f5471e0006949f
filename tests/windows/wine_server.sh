#!/bin/sh
# One Wine server for a whole test run of the Windows build, started before
# the first test and stopped after the last (CTestCustom.cmake): each test
# then starts its program in a fraction of a second, and none starts while
# the server of the one before is shutting down.
#
# Usage: wine_server.sh start|stop WINE_RUN
# start also runs one Windows program with its streams on /dev/null, so that
# Wine's own background processes, which it starts with the first program,
# do not hold a test's output pipe open until the server ends.
set -eu
wine_run=$2
case $1 in
    start)
        # A server already running (a test binary still being listed by the
        # build) would not stay: it is stopped first.
        "$wine_run" --stop-server </dev/null >/dev/null 2>&1
        "$wine_run" --keep-server </dev/null >/dev/null 2>&1
        "$wine_run" cmd /c exit </dev/null >/dev/null 2>&1
        ;;
    stop)
        "$wine_run" --stop-server </dev/null >/dev/null 2>&1
        ;;
    *)
        echo "usage: wine_server.sh start|stop WINE_RUN" >&2
        exit 1
        ;;
esac
