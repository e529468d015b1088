#!/usr/bin/env bash
# Runs one fuzz target for a bounded time:
#   tests/fuzz/run.sh build-fuzz/tests/fuzz/<unit>_fuzz [SECONDS] [more libFuzzer flags]
# The seeds of tests/fuzz/corpus/<unit>/ are run first and never written
# to; what the run finds goes into <unit>/corpus beside the target, and an
# input that fails into <unit>/artifacts there (run the target on that file
# to see the failure again). An input that runs longer than 10 s is a hang,
# and a process past 2048 MiB (or a single allocation past 512 MiB) a
# runaway allocation: both fail the run.
set -eu
target=$1
seconds=${2:-10}
shift $(($# < 2 ? $# : 2))
here=$(cd "$(dirname "$0")" && pwd)
name=$(basename "$target")
unit=${name%_fuzz}
out=$(dirname "$target")/$unit
mkdir -p "$out/corpus" "$out/artifacts"
# The targets that run a program make a scratch tree for each input: on a
# file system in memory where the machine has one.
if [ -z "${TEST_TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TEST_TMPDIR=/dev/shm/
fi
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
  -print_final_stats=1 -artifact_prefix="$out/artifacts/" "$@" "$out/corpus" "$here/corpus/$unit"
