#!/usr/bin/env bash
# Builds the kit in Release and runs every benchmark, printing one table.
#
#   bench/run.sh [BUILD_DIR] [--dump]
#
# BUILD_DIR defaults to build-bench in the source tree. --dump also prints
# the bytes that setup and the yardstick send for their first menu and for
# one Down arrow. Scratch trees go to BUILD_DIR/bench/scratch and are
# removed afterwards. Set BENCH_REPS (default 10), BENCH_LOCK_REPS (3) and
# BENCH_INSTALL_REPS (40) to change the number of runs.
set -euo pipefail

src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$src/build-bench"
dump=()
for arg in "$@"; do
  case "$arg" in
    --dump) dump=(--dump) ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) build="$arg" ;;
  esac
done
mkdir -p "$build"
build="$(cd "$build" && pwd)"

cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKIT_TESTS=OFF -DKIT_BENCH=ON >/dev/null
cmake --build "$build" -j4 --target setup yardstick pty_bench install_bench >/dev/null

scratch="$build/bench/scratch"
mkdir -p "$scratch"
status=0
echo
echo "Terminal: 80x25 pseudo-terminal, TERM=xterm-256color, C.UTF-8.  List: 10,000 lines."
echo
"$build/bench/pty_bench" --setup "$build/bin/setup" --yardstick "$build/bench/yardstick" --scratch "$scratch" \
  --reps "${BENCH_REPS:-10}" --lock-reps "${BENCH_LOCK_REPS:-3}" "${dump[@]}" || status=1
"$build/bench/install_bench" --scratch "$scratch" --reps "${BENCH_INSTALL_REPS:-40}" --no-header || status=1
rm -rf "$scratch"
exit $status
