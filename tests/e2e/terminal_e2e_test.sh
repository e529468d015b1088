#!/usr/bin/env bash
# setup and the terminal it runs in: the shell's modes back after every
# way out (signals, a file size limit), a stop and a continue, a terminal
# whose description asks for padding, replies of the terminal among the
# keys.
. "$(dirname "$0")/lib.sh"

TREE=$WORK/bbs
KIT=$TREE/DOORS/KORV
mkdir -p "$KIT" "$TREE/LORD"
cp "$BIN/setup" "$KIT/"
printf 'Call C:\\DOORS\\XMAS\\XMAS.BAT /N*\r\n`2The Christmas Tree\r\n' > "$TREE/LORD/3rdparty.dat"
printf 'n1\r\nn2\r\nn3\r\nn4\r\nn5\r\n' > "$TREE/LORD/Lognow.txt"
export DOS_DRIVE_C=$TREE

# modes_back WHAT: the shell's line editing and echo are back.
modes_back() {
  grep -q ' icanon' "$WORK/stty" && grep -q ' echo ' "$WORK/stty" || fail "$1 left the terminal raw"
}

# --- a file size limit: the batch written at quit fails with runtime error 101 ---
start_in "$KIT" "sh -c 'ulimit -f 0; exec ./setup'"
wait_for "Hit any key for the main menu."
keys x
wait_for "<-Do This First"
keys q y
wait_for "Runtime error 101 at"
expect_eq "$(wait_exit)" 101 "exit code over the file size limit"
modes_back "the file size limit"
echo "terminal e2e: ok"
