#!/usr/bin/env bash
# setup --status and upgrade --dry-run on a board of several games in
# various states: run without a terminal, as a sysop pastes their output,
# they tell what the programs would decide, within 80 columns, and leave
# every entry of the tree as it was (content, name, size, modification
# time). Takes the directory that holds the built programs.
set -eu
. "$(dirname "$0")/lib.sh"

TREE=$WORK/bbs
KIT=$TREE/DOORS/KORV
mkdir -p "$TREE/LORD" "$TREE/LORD2"
for n in 0 1 2 3 4 5 6 7; do mkdir -p "$KIT/Korv$n"; done
cp "$BIN/setup" "$BIN/upgrade" "$KIT/"
TITLE='`8The H`7ollo`%w of t`7he Ko`8rvane'
printf 'Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E 1\r\n%s\r\nC:\\DOORS\\KORV\\Korvane /N* /E 2\r\n%s\r\nCall C:\\DOORS\\XMAS\\XMAS.BAT /N*\r\n' \
  "$TITLE" "$TITLE" > "$TREE/LORD/3rdparty.dat"
printf 'n1\r\nn2\r\nn3\r\nn4\r\n' > "$TREE/LORD/Lognow.txt"
printf 'Call C:\\DOORS\\XMAS\\XMAS.BAT /N*\r\n' > "$TREE/LORD2/3rdparty.dat"
python3 - "$KIT" <<'PY'
import sys
kit = sys.argv[1]
def field(text, cap):
    return bytes([len(text)]) + text + b"\0" * (cap - len(text))
def new(lord, sysop):
    return field(lord, 255) + field(sysop, 255) + bytes(265) + field(b"Set Me!", 255)
def old(lord, sysop):
    return field(lord, 255) + field(sysop, 255) + bytes(265)
def put(rel, data):
    open(kit + "/" + rel, "wb").write(data)
put("Korv0/Korvane.Cfg", new(b"C:\\LORD2\\", b"Zero"))             # 1.5, not installed in its list
put("Korv1/Korvane.Cfg", new(b"C:\\LORD\\", b"Joe Sysop"))         # 1.5, installed
put("Korv2/Korvane.Cfg", old(b"C:\\LORD", b"Two"))                 # 1.0 with its line and players
put("Korv2/Players.Krv", bytes(325 * 3))
put("Korv3/Korvane.Cfg", old(b"C:\\NOLORD", b"Three"))             # 1.0 naming no LORD directory
put("Korv4/Korvane.Cfg", old(b"C:\\LORD", b"Four"))                # 1.0 with an odd-sized player file
put("Korv4/Players.Krv", bytes(1000))
put("Korv5/Korvane.Cfg", b"short")                                  # not whole
put("Korv6/Korvane.Cfg", new(b"C:\\LORD\\", b"Six"))               # case twins
put("Korv6/KORVANE.CFG", new(b"C:\\LORD\\", b"Six"))
put("Korv7/Players.Krv", bytes(325))                               # case twins
put("Korv7/PLAYERS.KRV", bytes(325))
PY
# The batch as setup writes it for game 1 (LORD in C:\LORD\).
(cd "$KIT" && DOS_DRIVE_C=$TREE python3 - <<'PY'
lines = ["@Echo Off", "", "CD C:\\DOORS\\KORV\\", "", "DIR *.ICN > ICON.LST", "DIR *.RIP > RIP.LST", "",
         "Goto Runner", "", ":Choices", "", "If ErrorLevel 9 goto ICONS", "If ErrorLevel 7 goto RANDOM", "",
         "Goto HOTK", "", ":ICONS", "", "Call Korv%3\\ICONS.BAT", "", "If ErrorLevel 1 goto ERROR", "",
         "Goto HOTK", "", ":ERROR", "", "RUNNER %1 %2 %3 %4 %5 %6 %7 %8 ERROR", "", "Goto Choices", "",
         ":Runner", "", "RUNNER %1 %2 %3 %4 %5 %6 %7 %8 %9", "", "Goto Choices", "", ":RANDOM", "",
         "Call RANDOM.BAT %1 %2 %3 %4 %5 %6 %7 %8 %9", "", "Goto HOTK", "", ":HOTK", "",
         "KORVANE %1 %2 %3 %4 %5 %6 %7 %8 %9", "", "Goto END", "", "Goto HOTK", "", ":END", "", "CD C:\\LORD\\", ""]
open("Go-HOTK.Bat", "wb").write("".join(l + "\r\n" for l in lines).encode())
PY
)
# A lock that a live program holds: a report does not wait for it.
printf 'held' > "$TREE/LORD/3rdparty.daX"
# The holder says when it holds: its own number, written once the lock is
# taken; it is ended by that number.
flock "$TREE/LORD/3rdparty.daX" sh -c "echo \$\$ > '$WORK/holder'; exec sleep 60" &
until [ -s "$WORK/holder" ]; do sleep 0.01; done
holder=$(cat "$WORK/holder")
# A check that fails before the holder is ended ends it too.
trap 'kill ${holder:-} 2> /dev/null || true; cleanup_tmux; rm -rf "$WORK"' EXIT
touch -d '2020-01-01 00:00' "$TREE" "$TREE"/LORD* "$KIT" "$KIT"/Korv*

# state: every entry with its kind, size, mode, modification time and content.
state() {
  (cd "$TREE" && find . -printf '%p %y %s %m %T@\n' | sort && find . -type f -exec md5sum {} + | sort)
}
before=$(state)

# report PROGRAM OPTION: runs it without a terminal; its output lands in
# $WORK/out, its exit code is printed.
report() {
  local rc=0
  (cd "$KIT" && DOS_DRIVE_C=$TREE timeout 10 "./$1" "$2" < /dev/null > "$WORK/out" 2> "$WORK/err") || rc=$?
  echo "$rc"
}
# says TEXT: the report holds TEXT (its lines joined by spaces).
says() { tr '\n' ' ' < "$WORK/out" | tr -s ' ' | grep -qF -- "$1" || fail "no [$1] in: $(cat "$WORK/out")"; }

expect_eq "$(report setup --status)" 0 "setup --status"
[ "$(wc -L < "$WORK/out")" -le 80 ] || fail "setup --status: a line wider than 80 columns"
says "C: $TREE (DOS_DRIVE_C)"
says "Program directory: C:\\DOORS\\KORV\\ ($KIT)"
says "Game 0: C:\\DOORS\\KORV\\Korv0 ($KIT/Korv0) Configuration: whole (1033 bytes). LORD's directory: C:\\LORD2\\ ($TREE/LORD2) Sysop's name: Zero Zmodem path: \"Set Me!\", still to be set: Setup Options asks for the path to GSZ.EXE or a program like it. Launch line: none for game 0 in C:\\LORD2\\3rdparty.dat: the add-on is not installed there."
says "Game 1: C:\\DOORS\\KORV\\Korv1 ($KIT/Korv1) Configuration: whole (1033 bytes). LORD's directory: C:\\LORD\\ ($TREE/LORD) Sysop's name: Joe Sysop Zmodem path: \"Set Me!\", still to be set"
says "Launch line: \"Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E 1\" in C:\\LORD\\3rdparty.dat: installed for game 1."
says "Game 2: C:\\DOORS\\KORV\\Korv2 ($KIT/Korv2) Configuration: not whole, 777 bytes of 1033: the layout of version 1.0, which upgrade converts."
says "Game 5: C:\\DOORS\\KORV\\Korv5 ($KIT/Korv5) Configuration: not whole, 5 bytes of 1033; setup takes the defaults for it."
says "Game 6: C:\\DOORS\\KORV\\Korv6 ($KIT/Korv6) Configuration: two entries answer to its name, so setup ends with runtime error 005 when it comes to it."
says 'answer to this DOS name: "KORVANE.CFG" "Korvane.Cfg".'
says "Go-HOTK.Bat: C:\\DOORS\\KORV\\Go-HOTK.Bat ($KIT/Go-HOTK.Bat), as setup writes it for game 1."
grep -qF "Game 8" "$WORK/out" && fail "setup --status tells of a game directory that is not there"

expect_eq "$(report upgrade --dry-run)" 0 "upgrade --dry-run"
[ "$(wc -L < "$WORK/out")" -le 80 ] || fail "upgrade --dry-run: a line wider than 80 columns"
grep -qF "[Y/N]" "$WORK/out" && fail "upgrade --dry-run asked its question"
says "Program directory: C:\\DOORS\\KORV\\ ($KIT)"
says "Game 1: C:\\DOORS\\KORV\\Korv1 ($KIT/Korv1) Lock: a run waits at C:\\LORD\\3rdparty.daX for as long as its holder (held) keeps it; Ctrl-C ends the wait. Backup: a run keeps the old C:\\LORD\\3rdparty.dat first, as HOTK10.BAK\\1\\C\\LORD\\3rdparty.dat. Launch line: no 1.0 line in C:\\LORD\\3rdparty.dat; nothing to do. Configuration: already in the layout of 1.5; passed over. Not reached by the run."
says "Game 2: C:\\DOORS\\KORV\\Korv2 ($KIT/Korv2) Launch line: the 1.0 line \"C:\\DOORS\\KORV\\Korvane /N* /E 2\" in C:\\LORD\\3rdparty.dat would become \"Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E 2\". Backup: a run keeps the old C:\\DOORS\\KORV\\Korv2\\Players.Krv first, as HOTK10.BAK\\1\\C\\DOORS\\KORV\\Korv2\\Players.Krv. Not reached by the run. Player file: Players.Krv, 3 players of 325 bytes, would become Player.Krv (327 bytes each). Not reached by the run. Backup: a run keeps the old C:\\DOORS\\KORV\\Korv2\\Korvane.Cfg first, as HOTK10.BAK\\1\\C\\DOORS\\KORV\\Korv2\\Korvane.Cfg. Not reached by the run. Configuration: 777 bytes of version 1.0, would become 1033 bytes. Not reached by the run."
says "Game 3: C:\\DOORS\\KORV\\Korv3 ($KIT/Korv3) Launch line: a run ends here, with: Runtime error 003 at"
says "Looking for LORD's list C:\\NOLORD\\3rdparty.dat: there is no directory C:\\NOLORD ($TREE/NOLORD)."
says "Player file: fails too, though a run ends before it: Runtime error 100 at"
says "Reading C:\\DOORS\\KORV\\Korv4\\Players.Krv ($KIT/Korv4/Players.Krv): its 1000 bytes are no whole number of records of 325 bytes."
says "Game 6: C:\\DOORS\\KORV\\Korv6 ($KIT/Korv6) Launch line: fails too, though a run ends before it: Runtime error 005 at"
says "Game 7: C:\\DOORS\\KORV\\Korv7 ($KIT/Korv7) Player file: fails too, though a run ends before it: Runtime error 005 at"
says 'answer to this DOS name: "PLAYERS.KRV" "Players.Krv".'
says "8 game directories. A run would convert 1 file or line and pass over 0, then end at game 3 with \"Runtime error 003 at"
says "A run keeps each file it changes, as it was, in C:\\DOORS\\KORV\\HOTK10.BAK\\1 first; afterwards, this line puts them back: sh $KIT/HOTK10.BAK/1/RESTORE.SH"
[ "$(grep -c 'Runtime error 100' "$WORK/out")" = 2 ] || fail "the odd-sized player file and the short configuration are not told once each: $(cat "$WORK/out")"
# ends_with: the runtime error line the dry run says a run ends with.
ends_with() { grep -A1 -F 'here, with:' "$WORK/out" | tail -1 | sed 's/^ *//'; }
named=$(ends_with)

# The reports take no lock of any kind, not even for the moment of a look:
# a program that tests a lock (flock -n) never finds it held by a report.
for r in "setup --status" "upgrade --dry-run"; do
  set -- $r
  # (LeakSanitizer does not run under a tracer: the sanitized build leaves it off here.)
  (cd "$KIT" && DOS_DRIVE_C=$TREE ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" timeout 20 strace -f -qq -e trace=flock -o "$WORK/trace" "./$1" "$2" \
    < /dev/null > /dev/null 2>&1) || fail "$r under strace"
  [ ! -s "$WORK/trace" ] || fail "$r took a lock: $(head -3 "$WORK/trace")"
done

expect_eq "$(report setup --frobnicate)" 2 "setup with an unknown argument"
expect_eq "$(report upgrade --status)" 2 "upgrade --status"
kill "$holder"
holder=
expect_eq "$(state)" "$before" "the tree after the reports"

# The run on the same board ends with the very line the dry run named
# (after the other program's lock has stood its 3 seconds).
# run_ends CODE LINE: upgrade, answered, ends with CODE and shows LINE.
run_ends() {
  start_in "$KIT" ./upgrade
  wait_for "[Y/N]"
  keys y
  expect_eq "$(wait_exit 20)" "$1" "upgrade's exit code"
  screen | grep -qF -- "$2" || fail "the run does not end with the dry run's [$2]"
}
DOS_DRIVE_C=$TREE
case "$named" in "Runtime error 003 at "*) ;; *) fail "the dry run names [$named]" ;; esac
run_ends 3 "$named"

# The same for a read-only configuration of 1.0, where the dry run once
# named a place of its own.
one_game_board
DOS_DRIVE_C=$TREE
python3 -c 'import sys; open(sys.argv[1], "wb").write(bytes([8]) + b"C:\\LORD\\" + bytes(777 - 9))' "$KIT/Korv1/Korvane.Cfg"
chmod 444 "$KIT/Korv1/Korvane.Cfg"
expect_eq "$(report upgrade --dry-run)" 0 "upgrade --dry-run on a read-only configuration"
named=$(ends_with)
case "$named" in "Runtime error 005 at "*) ;; *) fail "the dry run names [$named]" ;; esac
run_ends 5 "$named"
echo "reports e2e: ok"
