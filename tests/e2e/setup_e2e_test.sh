#!/usr/bin/env bash
# setup as a sysop meets it: in a real terminal (tmux, 80 x 25) on a real
# BBS tree, every file compared byte for byte afterwards.
. "$(dirname "$0")/lib.sh"

TREE=$WORK/bbs
KIT=$TREE/DOORS/KORV
mkdir -p "$KIT" "$TREE/LORD"
cp "$BIN/setup" "$KIT/"
OTHERS='Call C:\DOORS\XMAS\XMAS.BAT /N*\r\n`2The Christmas Tree\r\nCall C:\DOORS\BARAK\BARAK.BAT\r\n`6Barak'"'"'s House\r\n'
printf "$OTHERS" > "$TREE/LORD/3rdparty.dat"
printf '`2  The Daily Happenings....\r\nsecond\r\nthird\r\nfourth\r\nfifth line of news\r\n' > "$TREE/LORD/Lognow.txt"
export DOS_DRIVE_C=$TREE

# --- the menu, the selection and the quit question ---
start_in "$KIT" $RUN ./setup
wait_for "Hit any key for the main menu."
[ -d "$KIT/KORV1" ] || fail "the directory of game 1 was not created: $(ls "$KIT")"
keys x
wait_for "<-Do This First"
expect_eq "$(row 7)" "║           > (1)  Setup Options  <-Do This First                              ║" "marker on (1)"
keys Up
wait_for "<-Are you sure?"
row 9 | grep -qF "> (3)  UnInstall" || fail "Up on (1) does not mark (3)"
keys Down
wait_for "<-Do This First"
keys Down
wait_for "<-Recomended"
keys PgDn
wait_for "Quit?  (Y/n)"
keys n
wait_gone "Quit?"  # the question is blanked

# --- a full session: Setup Options, game 2 (not set up), game 1, install, uninstall, install ---
keys 1 Enter
wait_for "include Filename AND extension:  Set Me!"
keys 'c:\comm' Enter
wait_for "C:\\COMM\\GSZ.EXE"
keys 'c:\lord' Enter
keys 'Joe Sysop' Enter
wait_for "<-Do This First"
keys G
wait_for "Current Game: 1"
keys + Enter
wait_for "Current Game Number: 2"
[ -d "$KIT/KORV2" ] || fail "the directory of game 2 was not created: $(ls "$KIT")"
keys 2 Enter
wait_for "You must run SETUP first"
keys g - Enter
wait_for "Current Game Number: 1"
keys 2 Enter
wait_for "The Hollow of the Korvane installed."
keys x
keys 3 Enter
wait_for "The Hollow of the Korvane has been Un-Installed."
keys x
keys 2 Enter
wait_for "The Hollow of the Korvane installed."
keys x
keys q y
wait_for "***SETUP COMPLETE***"
expect_eq "$(wait_exit)" 0 "exit code"
expect_eq "$(row 5)" "***SETUP COMPLETE***" "closing screen"
expect_eq "$(row 6)" " Now go play LORD!" "closing screen"
grep -q ' icanon' "$WORK/stty" || fail "the terminal was left without line editing"
grep -q ' echo' "$WORK/stty" || fail "the terminal was left without echo"

# --- the files, byte for byte ---
TITLE='`8The H`7ollo`%w of t`7he Ko`8rvane'
printf 'Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E 1\r\n%s\r\n'"$OTHERS" "$TITLE" > "$WORK/list"
cmp "$WORK/list" "$TREE/LORD/3rdparty.dat" || fail "3rdparty.dat differs"
BLOCK='`2  `#DAVIR`2 found a path in the woods to another village!  Everyone\r\n`2  is excited by the discovery.  What secrets might this village hold?\r\n`.                                `2-`0=`2-`0=`2-`0=`2-\r\n'
printf '`2  The Daily Happenings....\r\nsecond\r\nthird\r\nfourth\r\n'"$BLOCK$BLOCK"'fifth line of news\r\n' > "$WORK/news"
cmp "$WORK/news" "$TREE/LORD/Lognow.txt" || fail "Lognow.txt differs"
python3 - "$WORK/cfg" <<'PY'
import sys
rec = bytearray(1033)
def field(off, text, old=b""):
    rec[off] = len(text)
    rec[off + 1:off + 1 + len(old)] = old
    rec[off + 1:off + 1 + len(text)] = text
field(0, b"C:\\LORD\\")
field(256, b"JOE SYSOP", b"Your Name Here")
field(777, b"C:\\COMM\\GSZ.EXE", b"Set Me!")
open(sys.argv[1], "wb").write(rec)
PY
# What setup made where nothing stood has the name DOS stores.
cmp "$WORK/cfg" "$KIT/KORV1/KORVANE.CFG" || fail "KORVANE.CFG differs"
[ -z "$(ls "$KIT/KORV2")" ] || fail "game 2 got a configuration: $(ls "$KIT/KORV2")"
{
  printf '@Echo Off\r\n\r\nCD C:\\DOORS\\KORV\\\r\n\r\nDIR *.ICN > ICON.LST\r\nDIR *.RIP > RIP.LST\r\n\r\nGoto Runner\r\n\r\n'
  printf ':Choices\r\n\r\nIf ErrorLevel 9 goto ICONS\r\nIf ErrorLevel 7 goto RANDOM\r\n\r\nGoto HOTK\r\n\r\n:ICONS\r\n\r\n'
  printf 'Call Korv%%3\\ICONS.BAT\r\n\r\nIf ErrorLevel 1 goto ERROR\r\n\r\nGoto HOTK\r\n\r\n:ERROR\r\n\r\n'
  printf 'RUNNER %%1 %%2 %%3 %%4 %%5 %%6 %%7 %%8 ERROR\r\n\r\nGoto Choices\r\n\r\n:Runner\r\n\r\n'
  printf 'RUNNER %%1 %%2 %%3 %%4 %%5 %%6 %%7 %%8 %%9\r\n\r\nGoto Choices\r\n\r\n:RANDOM\r\n\r\n'
  printf 'Call RANDOM.BAT %%1 %%2 %%3 %%4 %%5 %%6 %%7 %%8 %%9\r\n\r\nGoto HOTK\r\n\r\n:HOTK\r\n\r\n'
  printf 'KORVANE %%1 %%2 %%3 %%4 %%5 %%6 %%7 %%8 %%9\r\n\r\nGoto END\r\n\r\nGoto HOTK\r\n\r\n:END\r\n\r\n'
  printf 'CD C:\\LORD\\\r\n\r\n'
} > "$WORK/bat"
cmp "$WORK/bat" "$KIT/GO-HOTK.BAT" || fail "GO-HOTK.BAT differs"
leftover=$(find "$TREE" -name '*X' -o -name '*.$$$' | grep -v '/setup$' || true)
[ -z "$leftover" ] || fail "left behind: $leftover"

# --- the names DOS stores are the host's alone: the screens say what they said ---
# The kit's directory holds what setup made there, in capitals, and one
# entry of each name.
expect_eq "$(cd "$KIT" && LC_ALL=C ls | tr '\n' ' ')" "GO-HOTK.BAT KORV1 KORV2 setup " "the kit's directory"
printf 'in the way' > "$KIT/KORV3"
start_in "$KIT" $RUN ./setup
wait_for "<-Do This First"
keys G + Enter
wait_for "Current Game Number: 2"
keys 1 Enter
wait_for "include Filename AND extension:"
keys Enter 'c:\lord2' Enter Enter
wait_for "<-Do This First"
keys G + Enter
wait_for "Could Not Create Directory C:\DOORS\KORV\Korv3"
keys q y
wait_for "***SETUP COMPLETE***"
expect_eq "$(wait_exit)" 0 "exit code after games 2 and 3"
expect_eq "$(row 9)" "Go-HOTK.Bat takes LORD back to C:\LORD2\, the LORD directory of game 2." "the closing note"
tail -c 16 "$KIT/GO-HOTK.BAT" | grep -qF 'CD C:\LORD2\' || fail "the batch does not take LORD back to C:\\LORD2\\: $(tail -c 16 "$KIT/GO-HOTK.BAT")"
expect_eq "$(cd "$KIT" && LC_ALL=C ls | tr '\n' ' ')" "GO-HOTK.BAT KORV1 KORV2 KORV3 setup " "the kit's directory after games 2 and 3"
expect_eq "$(ls "$KIT/KORV2")" "KORVANE.CFG" "game 2's directory"
expect_eq "$(cat "$KIT/KORV3")" "in the way" "the file in the way of game 3"
rm "$KIT/KORV3"

# --- Ctrl-C: ^C, exit code 255, the terminal given back ---
start_in "$KIT" $RUN ./setup
wait_for "<-Do This First"
keys C-c
wait_for "^C"
expect_eq "$(wait_exit)" 255 "exit code after Ctrl-C"
grep -q ' icanon' "$WORK/stty" || fail "Ctrl-C left the terminal raw"

# --- a lone Esc opens the quit question ---
start_in "$KIT" $RUN ./setup
wait_for "<-Do This First"
keys Escape
wait_for "Quit?  (Y/n)"
keys y
expect_eq "$(wait_exit)" 0 "exit code after Esc, y"

# --- a terminal too small, then made large enough ---
tm kill-session -t t 2>/dev/null || true
rm -f "$WORK/exit"
tm new-session -d -s t -x 60 -y 20 -c "$KIT" \
  "env LANG=C.UTF-8 TERM=xterm-256color $RUN ./setup; echo \$? > '$WORK/exit'; sleep 600"
wait_for "at least 80 x 25"
tm resize-window -t t -x 80 -y 25
wait_for "<-Do This First"
keys q y
expect_eq "$(wait_exit)" 0 "exit code after a resize"

# --- no terminal, no drive: one line, exit code 1, nothing touched ---
rm -rf "$KIT/KORV1"
set +e
msg=$(cd "$KIT" && $RUN ./setup < /dev/null 2>&1 >/dev/null)
code=$?
set -e
expect_eq "$code" 1 "exit code without a terminal"
echo "$msg" | grep -q "terminal" || fail "no word of the terminal: $msg"
[ ! -e "$KIT/KORV1" ] || fail "a file was touched without a terminal"
mkdir -p "$WORK/elsewhere"
start_in "$KIT" env DOS_DRIVE_C="$WORK/elsewhere" DOS_DRIVE_D="$TREE/LORD" $RUN ./setup
expect_eq "$(wait_exit)" 1 "exit code on no drive"
tm capture-pane -p -J -t t | tr "\n" " " | grep -q "on no DOS drive" || fail "no word of the drive"
[ ! -e "$KIT/KORV1" ] || fail "a file was touched on no drive"
echo "setup e2e: ok"
