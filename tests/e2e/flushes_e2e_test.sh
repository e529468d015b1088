#!/usr/bin/env bash
# The real host's flushes: setup and upgrade run under strace on real files,
# and every new file they put in a target's place is on the disk (fsync)
# after its last write and before its rename, and its directory after the
# rename (check_flushes.py reads the trace). Each kind of rewrite is there:
# setup's save of a configuration, the list at install and at uninstall,
# the news, the launcher batch; upgrade's list, its conversions of the
# configurations and of the player files, and the removal of each 1.0
# player file. Takes the directory that holds the built programs.
set -eu
. "$(dirname "$0")/lib.sh"
CHECK=$(dirname "$0")/check_flushes.py

# traced TRACE: the words that run a command under strace, its calls on
# files in TRACE, each descriptor with the path behind it (-y). LeakSanitizer
# does not run under a tracer: the sanitized build leaves it off here.
traced() {
  echo "ASAN_OPTIONS='${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0' strace -f -qq -y -s 0 -o '$1'" \
    "-e trace=fsync,fdatasync,openat,write,pwrite64,writev,rename,renameat,renameat2,link,linkat,unlink,unlinkat"
}

if ! strace -f -qq -o /dev/null true 2> /dev/null; then
  skipped "strace cannot trace a program on this machine"
  end_test flushes
  exit 0
fi

# --- setup: Setup Options saves the configuration, install, uninstall, quit writes the batch ---
one_game_board
DOS_DRIVE_C=$TREE
start_in "$KIT" "$(traced "$WORK/setup.trace")" ./setup
wait_for "<-Do This First"
keys 1 Enter
wait_for "include Filename AND extension:"
keys 'c:\comm' Enter
wait_for "C:\\COMM\\GSZ.EXE"
keys Enter Enter
wait_for "<-Do This First"
keys 2 Enter
wait_for "The Hollow of the Korvane installed."
keys x 3 Enter
wait_for "The Hollow of the Korvane has been Un-Installed."
keys x q y
wait_for "***SETUP COMPLETE***"
expect_eq "$(wait_exit)" 0 "setup's exit code"
python3 "$CHECK" "$WORK/setup.trace" --replaced "$KIT/Korv1/Korvane.Cfg" \
  --replaced "$TREE/LORD/3rdparty.dat" --replaced "$TREE/LORD/3rdparty.dat" \
  --replaced "$TREE/LORD/Lognow.txt" --replaced "$KIT/GO-HOTK.BAT" || fail "setup's flushes"

# --- upgrade on a board of version 1.0 with two games, answered y ---
V1=$WORK/v1
v1_games "$V1" 1 3 "2"
DOS_DRIVE_C=$V1
start_in "$V1/DOORS/KORV" "$(traced "$WORK/upgrade.trace")" ./upgrade
wait_for "[Y/N]"
keys y
expect_eq "$(wait_exit)" 0 "upgrade's exit code"
args=(--replaced "$V1/LORD/3rdparty.dat")
for n in 1 2; do
  game=$V1/DOORS/KORV/Korv$n
  [ -e "$game/PLAYER.KRV" ] && [ ! -e "$game/Players.Krv" ] || fail "game $n's player file was not converted"
  args+=(--replaced "$game/Korvane.Cfg" --replaced "$game/PLAYER.KRV" --removed "$game/Players.Krv")
done
python3 "$CHECK" "$WORK/upgrade.trace" "${args[@]}" || fail "upgrade's flushes"
end_test flushes
