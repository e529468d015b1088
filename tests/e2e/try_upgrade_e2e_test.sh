#!/usr/bin/env bash
# scripts/try-upgrade as a sysop runs it, in a real terminal (tmux, 80 x
# 25), on the programs built: the sample board of version 1.0 it lays out,
# the dry run, upgrade answered Y, and what it shows changed, against the
# files themselves. Takes the directory that holds the built programs.
set -eu
. "$(dirname "$0")/lib.sh"

root=$(cd "$(dirname "$0")/../.." && pwd)
SAMPLE=$WORK/sample
KIT=$SAMPLE/DOORS/KORV
# history: the screen with what scrolled off it, wrapped lines joined.
history() { tm capture-pane -p -J -S -300 -t t; }
# said TEXT: the terminal showed TEXT, its lines and blanks as they fall
# (the lines joined by spaces, runs of blanks as one).
said() {
  local text
  text=$(echo "$1" | tr -s ' ')
  history | tr '\n' ' ' | tr -s ' ' | grep -qF -- "$text" || fail "no [$text] in: $(history)"
}

start_in "$WORK" bash "'$root/scripts/try-upgrade'" "'$BIN'" "'$SAMPLE'"
wait_for "Press Enter for upgrade --dry-run, which only looks."
# The sample as version 1.0 left it: two games of 777-byte configurations
# and 325-byte player records, a 1.0 line and one in other capitals.
for n in 1 2; do
  expect_eq "$(stat -c %s "$KIT/Korv$n/Korvane.Cfg")" 777 "game $n's configuration"
  expect_eq "$(( $(stat -c %s "$KIT/Korv$n/Players.Krv") % 325 ))" 0 "game $n's player file"
done
grep -qaxF "$(printf 'C:\\DOORS\\KORV\\Korvane /N* /E 1\r')" "$SAMPLE/LORD/3rdparty.dat" || fail "no 1.0 line in the sample"
grep -qaxF "$(printf 'c:\\doors\\korv\\korvane /n* /e 2\r')" "$SAMPLE/LORD/3rdparty.dat" || fail "no line in other capitals"
keys Enter
wait_for "Press Enter to run upgrade. It asks first: Y converts the board, N leaves it."
said '2 game directories. A run would convert 5 files or lines and pass over 1, then end with "All done!".'
history | grep -qxF 'Call C:\DOORS\KORV\Go-HOTK.BAT /N* /E 2' || fail "the dry run gives no line to type: $(history)"
[ ! -e "$KIT/Korv1/PLAYER.KRV" ] || fail "the dry run changed a file"
keys Enter
wait_for "[Y/N]"
keys y
wait_for "Press Enter to see what changed."
said "Left to edit by hand: 1 line of 1.0 in other capitals, in C:\\LORD\\3rdparty.dat."
keys Enter
expect_eq "$(wait_exit)" 0 "try-upgrade's exit code"
said "upgrade ended with exit code 0."
said "+Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E 1"
said " c:\\doors\\korv\\korvane /n* /e 2"
for n in 1 2; do
  cfg=$(stat -c %s "$KIT/Korv$n/Korvane.Cfg")
  players=$(stat -c %s "$KIT/Korv$n/PLAYER.KRV")  # made where none stood: the name DOS stores
  expect_eq "$cfg" 1033 "game $n's configuration after upgrade"
  [ ! -e "$KIT/Korv$n/Players.Krv" ] || fail "game $n's 1.0 player file stayed"
  said "$(printf '  %-18s %6d bytes, was 777' "Korv$n/Korvane.Cfg" "$cfg")"
  said "$(printf '  %-18s %6d bytes, new' "Korv$n/PLAYER.KRV" "$players")"
  said "$(printf '  %-18s %6d bytes, gone' "Korv$n/Players.Krv" "$(stat -c %s "$SAMPLE-before/DOORS/KORV/Korv$n/Players.Krv")")"
done
# The old files where upgrade kept them, and the line that puts them back.
said "The old files are in C:\\DOORS\\KORV\\HOTK10.BAK\\1. To put them back:"
said "In $KIT/HOTK10.BAK/1, at their DOS paths:"
for f in LORD/3rdparty.dat DOORS/KORV/Korv1/Korvane.Cfg DOORS/KORV/Korv1/Players.Krv DOORS/KORV/Korv2/Korvane.Cfg \
  DOORS/KORV/Korv2/Players.Krv; do
  cmp "$SAMPLE-before/$f" "$KIT/HOTK10.BAK/1/C/$f" || fail "$f is not kept as it was"
  said "$(printf '  %-34s %6d bytes' "C/$f" "$(stat -c %s "$SAMPLE-before/$f")")"
done
history | grep -qxF "sh $KIT/HOTK10.BAK/1/RESTORE.SH" || fail "no line to put them back: $(history)"
said "A copy of the board as it stood before upgrade: $SAMPLE-before"
history | grep -qxF "cd $KIT && DOS_DRIVE_C=$SAMPLE ./setup" || fail "no line to start setup: $(history)"
cmp -s "$SAMPLE-before/LORD/3rdparty.dat" "$SAMPLE/LORD/3rdparty.dat" && fail "the list is unchanged"
echo "try-upgrade e2e: ok"
