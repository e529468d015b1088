#!/usr/bin/env bash
# Bytes from files and host names never reach the terminal raw: a sysop's
# name, a LORD path and a drive's host directory that hold the sequences
# that set a window's title, write the clipboard and clear the screen are
# printed in their visible form by the reports and by the notes after a
# runtime error line; a host path of bytes that are no UTF-8 keeps every
# line within 80 columns. What could not be written is no success. Takes the
# directory that holds the built programs.
set -eu
. "$(dirname "$0")/lib.sh"

EVIL=$(printf '\033]0;EVIL\007\033]52;c;aGk=\007\033[2J')
# The pane's title as the terminal keeps it: an escape that reached the
# terminal raw would change it.
title() { tm display-message -p -t t '#{pane_title}'; }

# board DIR: a board under DIR (which may have any name) whose game 0 is
# left by version 1.0 with a player file of 700 bytes (no whole number of
# records) and whose game 1 is configured with an evil sysop's name.
board() {
  mkdir -p "$1/DOORS/KORV/Korv0" "$1/DOORS/KORV/Korv1" "$1/LORD"
  cp "$BIN/setup" "$BIN/upgrade" "$1/DOORS/KORV/"
  printf 'C:\\DOORS\\KORV\\Korvane /N* /E 0\r\nGame 0\r\n' > "$1/LORD/3rdparty.dat"
  printf 'n1\r\nn2\r\nn3\r\nn4\r\n' > "$1/LORD/Lognow.txt"
  python3 - "$1/DOORS/KORV" "$EVIL" <<'PY'
import sys
kit, evil = sys.argv[1], sys.argv[2].encode()
def field(text, cap):
    return bytes([len(text)]) + text + b"\0" * (cap - len(text))
open(kit + "/Korv0/Korvane.Cfg", "wb").write(field(b"C:\\LORD" + evil, 255) + field(b"SYS", 255) + bytes(265))
open(kit + "/Korv0/Players.Krv", "wb").write(bytes(700))
open(kit + "/Korv1/Korvane.Cfg", "wb").write(field(b"C:\\LORD\\", 255) + field(b"Joe" + evil, 255) + bytes(265) + field(b"Set Me!", 255))
PY
}

# The pane's title is set before the program runs; an escape that reached
# the terminal raw would change it.
printf '#!/bin/sh\nprintf "\\033]0;kit-test\\007"\nexec "$@"\n' > "$WORK/titled"

# A screen cleared by an escape keeps nothing of what it showed, not even in
# the pane's history: so what the program wrote before such an escape would
# be gone.
tm set -gw scroll-on-clear off

# shows_safely WHAT BEFORE TEXT: once the program has ended, the pane (with
# its history) shows TEXT and, still, BEFORE, which the program wrote ahead
# of it (an escape that cleared the screen would have wiped it); the
# window's title is the one the test gave it, and no line the program wrote
# was wrapped (a line of more than 80 columns would be), but for a runtime
# error line, which stands where the screen's cursor was.
shows_safely() {
  wait_exit 20 > /dev/null
  local joined after=''
  joined=$(tm capture-pane -p -J -S - -t t)
  grep -qF -- "$3" <<< "$joined" || fail "$1: no [$3]"
  grep -qF -- "$2" <<< "$joined" || fail "$1: [$2] was wiped off the screen"
  expect_eq "$(tm display-message -p -t t '#{pane_title}')" "kit-test" "$1: the window's title"
  grep -qF "Runtime error" <<< "$joined" && after='1,/Runtime error/d'
  [ "$(sed "$after" <<< "$joined" | wc -L)" -le 80 ] || fail "$1: a line wider than 80 columns"
}

# --- reports: the sysop's name and a 1.0 LORD path ---
board "$WORK/bbs"
export DOS_DRIVE_C=$WORK/bbs
start_in "$WORK/bbs/DOORS/KORV" sh "$WORK/titled" ./setup --status
shows_safely "setup --status" "LORD's directory: C:\LORD\\" \
  "Sysop's name: Joe\x1b]0;EVIL\x07\x1b]52;c;aGk=\x07\x1b[2J"
start_in "$WORK/bbs/DOORS/KORV" sh "$WORK/titled" ./upgrade --dry-run
shows_safely "upgrade --dry-run" "Looking for LORD's list" 'C:\LORD\x1b]0;EVIL\x07\x1b]52;c;aGk=\x07\x1b[2J'


# --- a drive's host directory with escapes: the drive map and the notes ---
DIR="$WORK/c$EVIL"
board "$DIR"
export DOS_DRIVE_C=$DIR
start_in "$DIR/DOORS/KORV" sh "$WORK/titled" ./setup --status
shows_safely "the drive map" "Drives:" 'c\x1b]0;EVIL\x07\x1b]52;c;aGk=\x07\x1b[2J (DOS_DRIVE_C)'
# upgrade on the odd-sized player file: the runtime error line and the
# note that names its host path stay on the screen.
rm "$DIR/DOORS/KORV/Korv1/Korvane.Cfg"
python3 - "$DIR/DOORS/KORV/Korv0/Korvane.Cfg" <<'PY'
import sys
def field(text, cap):
    return bytes([len(text)]) + text + b"\0" * (cap - len(text))
open(sys.argv[1], "wb").write(field(b"C:\\LORD", 255) + field(b"SYS", 255) + bytes(265))
PY
start_in "$DIR/DOORS/KORV" sh "$WORK/titled" ./upgrade
wait_for "[Y/N]"
keys y
expect_eq "$(wait_exit 20)" 100 "upgrade's exit code"
shows_safely "upgrade's note" "Runtime error 100 at" 'c\x1b]0;EVIL'
# setup on a read-only list.
chmod a-w "$DIR/LORD/3rdparty.dat"
python3 - "$DIR/DOORS/KORV/Korv1/Korvane.Cfg" <<'PY'
import sys
def field(text, cap):
    return bytes([len(text)]) + text + b"\0" * (cap - len(text))
open(sys.argv[1], "wb").write(field(b"C:\\LORD\\", 255) + field(b"Joe", 255) + bytes(265) + field(b"Set Me!", 255))
PY
start_in "$DIR/DOORS/KORV" sh "$WORK/titled" ./setup
wait_for "<-Do This First"
keys 2 Enter
expect_eq "$(wait_exit 10)" 5 "setup's exit code"
shows_safely "setup's note" "Runtime error 005 at" 'c\x1b]0;EVIL'

# --- a host path of bytes that are no UTF-8 ---
DIR="$WORK/$(printf 'c\xff\xfe\x80\xc3(')"
board "$DIR"
export DOS_DRIVE_C=$DIR
start_in "$DIR/DOORS/KORV" sh "$WORK/titled" ./upgrade --dry-run
shows_safely "a path that is no UTF-8" "Reading C:\\DOORS" 'c\xff\xfe\x80\xc3('
"$DIR/DOORS/KORV/upgrade" --dry-run | LC_ALL=C.UTF-8 python3 -c '
import sys, unicodedata
for line in sys.stdin.buffer.read().decode("utf-8").splitlines():
    width = sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)
    assert width <= 80 and all(c.isprintable() for c in line), line
' || fail "a report line that is no printable UTF-8 within 80 columns"

# --- a report or an answer that could not be written ---
for run in "setup --status" "upgrade --dry-run" "setup --help" "upgrade --version"; do
  set +e
  "$DIR/DOORS/KORV/${run%% *}" "${run#* }" > /dev/full 2> "$WORK/err"
  code=$?
  set -e
  [ "$code" -ne 0 ] || fail "$run > /dev/full ended with exit code 0"
  grep -qF "cannot write to standard output" "$WORK/err" || fail "$run > /dev/full said: $(cat "$WORK/err")"
done
echo "output: ok"
