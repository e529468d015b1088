#!/usr/bin/env bash
# Builds the kit in Release and runs every benchmark, printing one table.
#
#   bench/run.sh [BUILD_DIR] [--dump]
#
# BUILD_DIR defaults to build-bench in the source tree. --dump also prints
# the bytes that setup and the yardstick send for their first menu and for
# one Down arrow. Scratch trees go to BUILD_DIR/bench/scratch and are
# removed afterwards. Set BENCH_REPS (default 30), BENCH_LOCK_REPS (3),
# BENCH_INSTALL_REPS (40) and BENCH_UPGRADE_REPS (3) to change the number of
# runs; BENCH_UPGRADE_QUICK=1 runs upgrade on 32 small games and a 0.1 GB
# player file instead of 256 games (0.8 GB) and a 1 GB file.
set -euo pipefail

src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$src/build-bench"
dump=()
for arg in "$@"; do
  case "$arg" in
    --dump) dump=(--dump) ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) build="$arg" ;;
  esac
done
mkdir -p "$build"
build="$(cd "$build" && pwd)"

cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKIT_TESTS=OFF -DKIT_BENCH=ON >/dev/null
cmake --build "$build" -j4 --target setup upgrade minimal_menu menu_floor menu_floor_locked menu_floor_terminfo pty_bench install_bench upgrade_bench >/dev/null

scratch="$build/bench/scratch"
mkdir -p "$scratch"
status=0
echo
echo "Terminal: 80x25 pseudo-terminal, TERM=xterm-256color, C.UTF-8.  List: 10,000 lines."
echo
"$build/bench/pty_bench" --setup "$build/bin/setup" --yardstick "$build/bench/minimal_menu" \
  --floor "$build/bench/menu_floor" --floor-locked "$build/bench/menu_floor_locked" \
  --floor-terminfo "$build/bench/menu_floor_terminfo" --scratch "$scratch" \
  --reps "${BENCH_REPS:-30}" --lock-reps "${BENCH_LOCK_REPS:-3}" "${dump[@]}" || status=1
"$build/bench/install_bench" --scratch "$scratch" --reps "${BENCH_INSTALL_REPS:-40}" --no-header || status=1
quick=()
if [ "${BENCH_UPGRADE_QUICK:-0}" = 1 ]; then quick=(--quick); fi
"$build/bench/upgrade_bench" --upgrade "$build/bin/upgrade" --scratch "$scratch" \
  --reps "${BENCH_UPGRADE_REPS:-3}" "${quick[@]}" --no-header || status=1
rm -rf "$scratch"
exit $status
