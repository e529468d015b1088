#!/usr/bin/env bash
# What a sysop reads when something is wrong, in a real terminal on real
# files: after a runtime error line, the lines that name the operation, the
# file by its DOS name and its host path, the cause and the remedy; below
# setup's closing screen, the LORD files it did not find and where it looked
# for them. Takes the directory that holds the built programs.
set -eu
. "$(dirname "$0")/lib.sh"

# v1_game N CFG_LORD PLAYERS_SIZE: game N left by version 1.0, its
# configuration naming CFG_LORD, its player file of that many bytes.
v1_game() {
  mkdir -p "$KIT/Korv$1"
  python3 - "$KIT/Korv$1" "$2" "$3" <<'PY'
import sys
d, lord, size = sys.argv[1], sys.argv[2].encode(), int(sys.argv[3])
def field(text, cap):
    return bytes([len(text)]) + text + b"\0" * (cap - len(text))
open(d + "/Korvane.Cfg", "wb").write(field(lord, 255) + field(b"SYS", 255) + bytes(265))
open(d + "/Players.Krv", "wb").write(bytes(size))
PY
}

# said: everything the terminal shows, its lines joined by spaces.
said() { tm capture-pane -p -J -t t | tr '\n' ' ' | tr -s ' '; }

# expect_said TEXT WHAT: the terminal shows TEXT (spaces as the lines
# break them), and no line the program wrote after its screen (after the
# runtime error line, which stands where the screen's cursor was) is wider
# than 80 columns.
expect_said() {
  said | grep -qF -- "$1" || fail "$2: no [$1] in: $(said)"
  local after=''
  said | grep -qF "Runtime error" && after='1,/Runtime error/d'
  [ "$(tm capture-pane -p -J -t t | sed "$after" | wc -L)" -le 80 ] || fail "$2: a line wider than 80 columns"
}

# install_ends CODE: runs setup's install and waits for its end.
install_ends() {
  start_in "$KIT" ./setup
  wait_for "<-Do This First"
  keys 2 Enter
  expect_eq "$(wait_exit 10)" "$1" "setup's exit code"
}

# upgrade_ends CODE: runs upgrade, answers its question, waits for its end.
upgrade_ends() {
  start_in "$KIT" ./upgrade
  wait_for "[Y/N]"
  keys y
  expect_eq "$(wait_exit 20)" "$1" "upgrade's exit code"
}

export DOS_DRIVE_C
# --- 1. runtime failures that name their file ---
one_game_board
DOS_DRIVE_C=$TREE
rm "$TREE/LORD/3rdparty.dat"
mkfifo "$TREE/LORD/3rdparty.dat"
install_ends 5
expect_said "Opening C:\\LORD\\3rdparty.dat ($TREE/LORD/3rdparty.dat): it is a named pipe, not a file. Put the regular file back in its place, then run setup again." "a pipe"

one_game_board
chmod 444 "$TREE/LORD/3rdparty.dat"
install_ends 5
expect_said "Replacing C:\\LORD\\3rdparty.dat ($TREE/LORD/3rdparty.dat): it is read-only. Make it writable (chmod u+w), then run setup again." "a read-only list"

one_game_board
printf 'other\r\n' > "$TREE/LORD/3RDPARTY.DAT"
install_ends 5
expect_said 'answer to this DOS name: "3RDPARTY.DAT" "3rdparty.dat". Rename or remove all but one of them' "case twins"

# A full disk: LORD's directory on a file system of its own that the list
# fills, where one can be mounted; else the file size limit, which the
# programs meet as DOS meets a full disk.
one_game_board
head -c 150000 /dev/zero | tr '\0' 'x' | fold -w 78 | sed 's/$/\r/' > "$TREE/LORD/3rdparty.dat"
mounted=
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=256k kit-e2e "$TREE/LORD" 2> /dev/null; then
  mounted=yes
  trap 'umount "$WORK/bbs/LORD" 2>/dev/null || true; cleanup_tmux; rm -rf "$WORK"' EXIT
  head -c 150000 /dev/zero | tr '\0' 'x' | fold -w 78 | sed 's/$/\r/' > "$TREE/LORD/3rdparty.dat"
  printf 'n1\r\nn2\r\nn3\r\nn4\r\n' > "$TREE/LORD/Lognow.txt"
  install_ends 101
  umount "$TREE/LORD"
else
  echo "failures e2e: no file system of its own can be mounted here; the full disk is the file size limit" >&2
  start_in "$KIT" bash -c "'ulimit -f 100; exec ./setup'"
  wait_for "<-Do This First"
  keys 2 Enter
  expect_eq "$(wait_exit 10)" 101 "setup's exit code on a full disk"
fi
expect_said "Writing the new file for C:\\LORD\\3rdparty.dat ($TREE/LORD/3rdparty.dat): the disk is full" "a full disk"

one_game_board
v1_game 2 'C:\NOLORD' 325
upgrade_ends 3
screen | grep -q '^Runtime error 003 at' || fail "the runtime error line is glued to the progress line"
expect_said "Looking for LORD's list C:\\NOLORD\\3rdparty.dat: there is no directory C:\\NOLORD ($TREE/NOLORD). C:\\DOORS\\KORV\\Korv2\\Korvane.Cfg ($KIT/Korv2/Korvane.Cfg) names C:\\NOLORD: correct the path in that file, or move the game's directory C:\\DOORS\\KORV\\Korv2 aside, then run upgrade again." "no LORD directory"

one_game_board
v1_game 2 'C:\LORD' 1000
upgrade_ends 100
expect_said "Reading C:\\DOORS\\KORV\\Korv2\\Players.Krv ($KIT/Korv2/Players.Krv): its 1000 bytes are no whole number of records of 325 bytes." "an odd-sized player file"
expect_eq "$(stat -c %s "$KIT/Korv2/Players.Krv")" 1000 "the odd-sized player file"
[ ! -e "$KIT/Korv2/PLAYER.KRV" ] || fail "a 1.5 player file was made of an odd-sized one"

# --- 2. where a LORD file was looked for ---
one_game_board
rm "$TREE/LORD/3rdparty.dat"
start_in "$KIT" ./setup
wait_for "<-Do This First"
keys 2 Enter
wait_for "Have you run LORD at least once yet?"
keys x q y
expect_eq "$(wait_exit 10)" 0 "setup's exit code without a list"
expect_said "***SETUP COMPLETE***" "the closing screen"
expect_said "LORD's list C:\\LORD\\3rdparty.dat was not found at $TREE/LORD/3RDPARTY.DAT." "a list not found"
said | grep -qF "DOS_DRIVE_C is not set" && fail "a drive note while DOS_DRIVE_C is set"
# An uninstall then makes the list, and an install the first news file:
# what setup has made itself is not told as not found.
rm "$TREE/LORD/Lognow.txt"
start_in "$KIT" ./setup
wait_for "<-Do This First"
keys 3 Enter
wait_for "Have you already Un-Installed this?"
keys x 2 Enter
wait_for "The Hollow of the Korvane installed."
keys x q y
expect_eq "$(wait_exit 10)" 0 "setup's exit code after it made the list and the news"
expect_said "***SETUP COMPLETE***" "the closing screen"
# Made where none stood: the names DOS stores.
[ -f "$TREE/LORD/3RDPARTY.DAT" ] && [ -f "$TREE/LORD/LOGNOW.TXT" ] || fail "no list or news made: $(ls "$TREE/LORD")"
said | grep -qF "was not found" && fail "a note on a file setup made: $(said)"

# Without DOS_DRIVE_C, C: is the host's root: C:\LORD is /LORD.
if [ ! -e /LORD ]; then
  DOS_DRIVE_C=
  start_in "$KIT" ./setup
  wait_for "<-Do This First"
  keys 2 Enter
  wait_for "Have you run LORD at least once yet?"
  keys x q y
  expect_eq "$(wait_exit 10)" 0 "setup's exit code without DOS_DRIVE_C"
  expect_said "LORD's list C:\\LORD\\3rdparty.dat was not found: there is no directory C:\\LORD (/LORD). Drive C: is the host's / because DOS_DRIVE_C is not set" "a list not found on C: as /"
fi
echo "failures e2e: ok"
