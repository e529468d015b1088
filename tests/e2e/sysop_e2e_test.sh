#!/usr/bin/env bash
# A sysop's first hour, in a real terminal on real files: the command line,
# two games for two LORD directories, keys typed while the terminal is too
# small, the steps after upgrade, and a kit directory that DOS cannot name. Takes the directory that
# holds the built programs.
set -eu
. "$(dirname "$0")/lib.sh"

TITLE='`8The H`7ollo`%w of t`7he Ko`8rvane'
OTHERS='Call C:\DOORS\XMAS\XMAS.BAT /N*\r\n`2The Christmas Tree\r\n'

# fresh_tree [KIT_DIR]: LORD and LORD3, each with a list and news, and the
# kit (both programs) in C:\DOORS\KORV or the directory given.
fresh_tree() {
  rm -rf "$WORK/bbs"
  TREE=$WORK/bbs
  KIT=$TREE/${1:-DOORS/KORV}
  mkdir -p "$KIT" "$TREE/LORD" "$TREE/LORD3"
  cp "$BIN/setup" "$BIN/upgrade" "$KIT/"
  for lord in LORD LORD3; do
    printf "$OTHERS" > "$TREE/$lord/3rdparty.dat"
    printf 'n1\r\nn2\r\nn3\r\nn4\r\n' > "$TREE/$lord/Lognow.txt"
  done
  export DOS_DRIVE_C=$TREE
}

# history: the screen with what scrolled off it.
history() { tm capture-pane -p -S -200 -t t; }

# files: every file of the tree with its checksum, to tell that nothing changed.
files() { (cd "$TREE" && find . -type f -exec md5sum {} + | sort); }

# --- --help, --version and an unknown argument: an answer, nothing touched ---
fresh_tree
before=$(files)
start_in "$KIT" true
wait_exit > /dev/null
cp "$WORK/stty" "$WORK/stty.before"
for prog in setup upgrade; do
  for help in --help -h; do
    start_in "$KIT" "$RUN ./$prog $help"
    expect_eq "$(wait_exit)" 0 "$prog $help"
    report=--status
    [ "$prog" = setup ] || report=--dry-run
    history | grep -qF "Usage: $prog [-h | --help | --version | $report]" || fail "$prog $help shows no usage"
    history | grep -qF "DOS_DRIVE_C" || fail "$prog $help tells nothing of the drives"
    history | grep -qF "  101      the disk is full" || fail "$prog $help tells nothing of the runtime errors"
    cmp -s "$WORK/stty" "$WORK/stty.before" || fail "$prog $help changed the terminal's modes"
  done
  start_in "$KIT" "$RUN ./$prog --version"
  expect_eq "$(wait_exit)" 0 "$prog --version"
  screen | grep -qxF "$prog (Hollow of the Korvane installation kit) $(kit_version)" || fail "$prog --version"
  start_in "$KIT" "$RUN ./$prog --frobnicate"
  expect_eq "$(wait_exit)" 2 "$prog with an unknown argument"
  screen | grep -qF "$prog: unknown argument '--frobnicate'; see $prog --help." || fail "$prog: no word of the argument"
  cmp -s "$WORK/stty" "$WORK/stty.before" || fail "$prog --frobnicate changed the terminal's modes"
done
expect_eq "$(files)" "$before" "files after the command lines"
[ ! -e "$KIT/KORV1" ] || fail "a game directory was made by --help"

# --- two games for two LORD directories: each install goes to its own LORD ---
fresh_tree
start_in "$KIT" $RUN ./setup
wait_for "Hit any key for the main menu."
keys x
keys 1 Enter                       # game 1: LORD in C:\LORD
wait_for "include Filename AND extension:"
keys Enter 'c:\lord' Enter 'One' Enter
wait_for "<-Do This First"
keys g + + Enter                   # game 3: not set up yet
wait_for "Current Game Number: 3"
keys 2 Enter
wait_for "You must run SETUP first"
keys 1 Enter                       # game 3: LORD in C:\LORD3
wait_for "include Filename AND extension:"
keys Enter 'c:\lord3' Enter 'Three' Enter
wait_for "<-Do This First"
keys 2 Enter
wait_for "The Hollow of the Korvane installed."
keys x g - - Enter                 # back to game 1
wait_for "Current Game Number: 1"
keys 2 Enter
wait_for "The Hollow of the Korvane installed."
keys x q y
expect_eq "$(wait_exit)" 0 "exit code after two games"
for n in 1 3; do
  lord=LORD; [ $n = 3 ] && lord=LORD3
  printf "Call C:\\\\DOORS\\\\KORV\\\\Go-HOTK.BAT /N* /E $n\r\n%s\r\n$OTHERS" "$TITLE" > "$WORK/list"
  cmp "$WORK/list" "$TREE/$lord/3rdparty.dat" || fail "$lord's list: $(cat -A "$TREE/$lord/3rdparty.dat")"
  expect_eq "$(grep -c DAVIR "$TREE/$lord/Lognow.txt")" 1 "news items in $lord"
done
# The batch was made where none stood: under the name DOS stores.
grep -qaF 'CD C:\LORD\' "$KIT/GO-HOTK.BAT" || fail "the batch does not change back into game 1's LORD"
expect_eq "$(row 9)" 'Go-HOTK.Bat takes LORD back to C:\LORD\, the LORD directory of game 1.' "the closing word on the batch"

# --- after G to a game without a configuration, the batch keeps the LORD last read ---
start_in "$KIT" $RUN ./setup
wait_for "<-Do This First"
keys g + + Enter                   # game 3: LORD in C:\LORD3
wait_for "Current Game Number: 3"
keys g + Enter                     # game 4: no configuration
wait_for "Current Game Number: 4"
keys q y
expect_eq "$(wait_exit)" 0 "exit code after a game without a configuration"
expect_eq "$(grep -a '^CD ' "$KIT/GO-HOTK.BAT" | tail -1 | tr -d '\r')" 'CD C:\LORD3\' "the batch's way back to LORD"
expect_eq "$(row 9)" 'Go-HOTK.Bat takes LORD back to C:\LORD3\, the LORD directory of game 3.' "the closing word on the batch"

# --- keys typed under the "too small" notice do nothing ---
tm kill-session -t t 2>/dev/null || true
rm -f "$WORK/exit"
before=$(files)
tm new-session -d -s t -x 60 -y 20 -c "$KIT" \
  "env LANG=C.UTF-8 TERM=xterm-256color $RUN ./setup; echo \$? > '$WORK/exit'; sleep 600"
wait_for "at least 80 x 25"
keys 3 Enter
keys q y
keys_read
[ ! -s "$WORK/exit" ] || fail "setup ended on keys typed under the notice"
tm resize-window -t t -x 80 -y 25
wait_for "<-Do This First"
row 9 | grep -qF "(3)  UnInstall" || fail "the menu is not back"
# A key whose effect shows: had any key typed under the notice been kept,
# it would have been taken before this one.
keys Down
wait_for "<-Recomended"
screen | grep -qF "Un-Installed" && fail "keys typed under the notice uninstalled"
[ ! -s "$WORK/exit" ] || fail "setup ended on keys typed under the notice"
keys q y
expect_eq "$(wait_exit)" 0 "exit code after the notice"
after=$(files | grep -v GO-HOTK.BAT)
expect_eq "$after" "$(echo "$before" | grep -v GO-HOTK.BAT)" "files after keys under the notice"

tm kill-session -t t 2>/dev/null || true
rm -f "$WORK/exit"
mkdir -p "$KIT/Korv7"
printf 'C:\\DOORS\\KORV\\Korvane /N* /E 7\r\n' > "$TREE/LORD/3rdparty.dat"
python3 -c "import sys; open(sys.argv[1], 'wb').write(bytes([7]) + b'C:\\\\LORD' + bytes(776 - 8))" "$KIT/Korv7/Korvane.Cfg"
before=$(files)
tm new-session -d -s t -x 60 -y 20 -c "$KIT" \
  "env LANG=C.UTF-8 TERM=xterm-256color $RUN ./upgrade; echo \$? > '$WORK/exit'; sleep 600"
wait_for "at least 80 x 25"
keys y
keys_read
[ ! -s "$WORK/exit" ] || fail "upgrade ended on a key typed under the notice"
expect_eq "$(files)" "$before" "files after a y under the notice"
tm resize-window -t t -x 80 -y 25
wait_for "[Y/N]"
# Had the y been kept, it would have answered before this n: the files
# would be converted, and the run would not say "Please run".
keys n
wait_for "Please run this progam again"
expect_eq "$(wait_exit)" 0 "upgrade's exit code after the notice"
expect_eq "$(files)" "$before" "files after upgrade was declined"

# --- after upgrade, as the README says: setup for the converted game, its Zmodem path, quit ---
python3 -c "import sys; open(sys.argv[1], 'wb').write(bytes([7]) + b'C:\\\\LORD' + bytes(777 - 8))" "$KIT/Korv7/Korvane.Cfg"
start_in "$KIT" $RUN ./upgrade
wait_for "[Y/N]"
keys y
expect_eq "$(wait_exit 20)" 0 "upgrade's exit code"
expect_eq "$(row 6)" "LORD now calls Go-HOTK.Bat: run setup, set each game's Zmodem path and quit." "what next"
grep -qaF 'Call C:\DOORS\KORV\Go-HOTK.BAT /N* /E 7' "$TREE/LORD/3rdparty.dat" || fail "game 7's line not converted"
rm -f "$KIT/GO-HOTK.BAT"
start_in "$KIT" $RUN ./setup
wait_for "<-Do This First"
keys g + + + + + + Enter
wait_for "Current Game Number: 7"
keys 1 Enter
wait_for "include Filename AND extension:  Set Me!"
keys 'c:\comm' Enter Enter Enter
wait_for "<-Do This First"
keys q y
expect_eq "$(wait_exit)" 0 "setup's exit code after upgrade"
[ -f "$KIT/GO-HOTK.BAT" ] || fail "no GO-HOTK.BAT for the converted launch line to call"
grep -qaF 'CD C:\LORD' "$KIT/GO-HOTK.BAT" || fail "the batch does not change back into game 7's LORD"
grep -qaF 'C:\COMM\GSZ.EXE' "$KIT/Korv7/Korvane.Cfg" || fail "game 7's Zmodem path was not set"

# --- a kit directory that DOS cannot name: a note below the closing lines ---
fresh_tree doors/korvane-kit
start_in "$KIT" $RUN ./setup
wait_for "Hit any key for the main menu."
keys x q y
expect_eq "$(wait_exit)" 0 "exit code in doors/korvane-kit"
expect_eq "$(row 5)" "***SETUP COMPLETE***" "closing screen"
row 9 | grep -qF '"korvane-kit" is no DOS name: LORD under DOS will not find it.' || fail "no note on korvane-kit"
# --- the README's picture of the menu is what the program shows ---
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/scripts/menu-picture" "$BIN" "$WORK/menu.svg" > /dev/null
cmp -s "$WORK/menu.svg" "$root/docs/menu.svg" || fail "docs/menu.svg is out of date: run scripts/menu-picture"
echo "sysop e2e: ok"
