# shellcheck shell=sh
# What every benchmark does before it measures, sourced from the tree's root
# (". bench/setup.sh", after cd to it):
#
#   bench_install PKG...           installs those of the Debian packages not
#                                  installed yet, with apt-get (through sudo
#                                  when not root)
#   bench_configure PRESET         configures the preset, quietly
#   bench_build PRESET [TARGET...] configures the preset and builds the
#                                  targets (every target without any),
#                                  quietly, with BENCH_JOBS jobs (default:
#                                  the cores, at most 8)

bench_install() {
    bench_missing=""
    for bench_pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$bench_pkg" 2>/dev/null | grep -q "install ok installed" ||
            bench_missing="$bench_missing $bench_pkg"
    done
    [ -n "$bench_missing" ] || return 0
    if [ "$(id -u)" -eq 0 ]; then bench_sudo=""; else bench_sudo="sudo"; fi
    $bench_sudo apt-get update -qq
    # shellcheck disable=SC2086  # the names, one word each
    DEBIAN_FRONTEND=noninteractive $bench_sudo apt-get install -y -qq $bench_missing >/dev/null
}

bench_configure() {
    cmake --preset "$1" >/dev/null
}

bench_build() {
    bench_preset=$1
    shift
    bench_jobs=${BENCH_JOBS:-$(nproc)}
    [ -n "${BENCH_JOBS:-}" ] || [ "$bench_jobs" -le 8 ] || bench_jobs=8
    bench_configure "$bench_preset"
    if [ $# -gt 0 ]; then
        cmake --build --preset "$bench_preset" -j "$bench_jobs" --target "$@" >/dev/null
    else
        cmake --build --preset "$bench_preset" -j "$bench_jobs" >/dev/null
    fi
}
