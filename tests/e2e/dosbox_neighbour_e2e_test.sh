#!/usr/bin/env bash
# setup beside DOS programs that run at the same moment in the real
# DOSBox (Debian's, headless), on a board whose drives setup reads from
# the same DOSBOX_CONF. The DOS side is a handful of small programs
# (dos/*.asm, built here with nasm), each making one DOS call and telling
# its carry flag and AX through a report file; one of them waits for a
# file the test makes, so that the test says when DOS makes its next call.
#
# 1. DOS holds LORD's lock 3RDPARTY.DAX: setup waits, and installs once
#    DOS has deleted it.
# 2. setup holds its lock in a directory DOSBox listed before: DOS's
#    "create new file" on it fails with error 80 (file exists), and DOS
#    reads who holds it.
# 3. A first LOGNOW.TXT that setup makes after DOSBox listed LORD's
#    directory is read by DOS, with no RESCAN; a host file in lower case
#    made at the same time is not found.
# 4. DOSBox listed LORD's directory while another program's stale lock
#    3rdparty.daX stood: once setup has broken it and holds its own
#    3RDPARTY.DAX, DOS's create makes a twin 3rdparty.daX beside it (the
#    name DOSBox's listing spells). setup then changes nothing, removes
#    only its own lock and ends with runtime error 5.
#
# Skips when nasm or DOSBox cannot be had, or DOSBox does not run
# headless here. Takes the directory that holds the built programs.
set -eu
. "$(dirname "$0")/lib.sh"
SRC=$(cd "$(dirname "$0")/dos" && pwd)

command -v nasm > /dev/null || { skipped "DOS programs beside setup: nasm is not installed (apt-get install nasm)"; end_test dosbox_neighbour; }
command -v dosbox > /dev/null || { skipped "DOS programs beside setup: dosbox is not installed (apt-get install dosbox)"; end_test dosbox_neighbour; }

# The DOS programs and their reports are on D:, a directory of their own:
# their files never enter the listings of C:.
DOSDIR=$WORK/dos
mkdir -p "$DOSDIR"
for p in create delete find open wait; do
  nasm -f bin -w+all -Werror -i "$SRC/" -o "$DOSDIR/${p^^}.COM" "$SRC/$p.asm" || fail "nasm could not build $p.asm"
done

# The board of lib.sh's one_game_board, its C: and the DOS programs' D:
# mounted by the configuration that both DOSBox and setup read. DOSBox
# runs at fixed cycles: a DOS program that waits halts until the next
# timer tick and leaves the processor to the rest.
CONF=$WORK/dosbox.conf
printf '[sdl]\r\nfullscreen=false\r\n[cpu]\r\ncycles=fixed 20000\r\n[mixer]\r\nnosound=true\r\n[midi]\r\nmpu401=none\r\nmididevice=none\r\n[autoexec]\r\nmount c %s\r\nmount d %s\r\n' \
  "$WORK/bbs" "$DOSDIR" > "$CONF"
export DOSBOX_CONF=$CONF
unset DOS_DRIVE_C

dosbox= holder=
trap 'kill ${holder:-} ${dosbox:-} 2> /dev/null || true; cleanup_tmux; rm -rf "$WORK"' EXIT

# dosbox_runs "PROGRAM REPORT FILE"...: DOSBox, headless, in the
# background (its process in $dosbox), runs each DOS program of D: in turn,
# its report on D:, then ends.
dosbox_runs() {
  rm -f "$DOSDIR"/R* "$DOSDIR"/GO*
  local args=() prog report file
  for line in "$@"; do
    read -r prog report file <<< "$line"
    args+=(-c "D:\\$prog D:\\$report $file")
  done
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 90 dosbox -conf "$CONF" "${args[@]}" -c exit \
    > "$WORK/dosbox.log" 2>&1 &
  dosbox=$!
}
# dosbox_ends: until DOSBox has ended, by itself, after its last program.
dosbox_ends() {
  wait_until 30 "DOSBox to end" eval '! kill -0 "$dosbox" 2> /dev/null'
  local rc=0
  wait "$dosbox" || rc=$?
  dosbox=
  [ "$rc" -eq 0 ] || fail "DOSBox ended with exit code $rc: $(tail -3 "$WORK/dosbox.log")"
}
# A report whose first line is whole: DOSBox writes it at the close.
reported() { [ -f "$DOSDIR/$1" ] && head -1 "$DOSDIR/$1" | grep -q $'^CF=[01] AX=[0-9]*\r$'; }
# said NAME: the first line of DOS's report NAME.
said() { head -1 "$DOSDIR/$1" | tr -d '\r'; }
# dos_says NAME PATTERN WHAT: until DOS's report NAME is there, on WHAT;
# its first line must match PATTERN (a shell pattern).
dos_says() {
  wait_until 30 "DOS's report $1, on $3" reported "$1"
  [[ $(said "$1") == $2 ]] || fail "$3: DOS's report $1 says [$(said "$1")], expected [$2]"
}
# report_data NAME: what follows that line.
report_data() { tail -c +"$(($(head -1 "$DOSDIR/$1" | wc -c) + 1))" "$DOSDIR/$1"; }
# go NAME: the file a DOS program waits for (WAIT), in capitals, as DOS
# looks for a name that was not there when DOSBox listed D:.
go() { : > "$DOSDIR/$1"; }
# lord_names: the entries of LORD's directory, one a line.
lord_names() { LC_ALL=C ls -1 "$TREE/LORD"; }

# installed: setup, on its closing screen after the install, ends with
# exit code 0, and LORD's list starts with the launch line.
installed() {
  keys x q y
  wait_for "***SETUP COMPLETE***"
  expect_eq "$(wait_exit)" 0 "exit code after the install"
  expect_eq "$(head -1 "$TREE/LORD/3rdparty.dat" | tr -d '\r')" 'Call C:\DOORS\KORV\Go-HOTK.BAT /N* /E 1' "the list's first line"
}

# --- DOSBox runs headless here, and runs the programs built ---
one_game_board
dosbox_runs 'FIND R1 C:\LORD\3RDPARTY.DAT'
for i in $(seq 600); do
  reported R1 && break
  kill -0 "$dosbox" 2> /dev/null || break
  sleep 0.05
done
if ! reported R1; then
  kill -0 "$dosbox" 2> /dev/null && fail "DOSBox ran no DOS program within 30 s: $(tail -3 "$WORK/dosbox.log")"
  dosbox=
  skipped "DOS programs beside setup: dosbox ends here without running a DOS program headless: $(tail -1 "$WORK/dosbox.log")"
  end_test dosbox_neighbour
fi
dos_says R1 "CF=0 AX=0" "DOS's find first of C:\\LORD\\3RDPARTY.DAT"
expect_eq "$(report_data R1)" "3RDPARTY.DAT" "the name DOS found"
dosbox_ends

# --- 1. DOS holds the list's lock: setup waits, and installs after DOS's delete ---
# dos_holds_the_lock: one try; sets too_slow when setup broke DOS's lock
# before DOS deleted it (it breaks another program's lock that nobody
# holds with the host's lock once it has stood 55 ticks, about 3 s, and
# DOSBox takes no such lock), which only a machine too slow to pass the go
# file on within that time makes happen.
dos_holds_the_lock() {
  one_game_board
  cp "$TREE/LORD/3rdparty.dat" "$WORK/list"
  dosbox_runs 'FIND R1 C:\LORD\*.*' 'CREATE R2 C:\LORD\3RDPARTY.DAX' 'WAIT R3 D:\GO1' 'DELETE R4 C:\LORD\3RDPARTY.DAX'
  dos_says R1 "CF=0 AX=0" "DOS's listing of C:\\LORD"
  dos_says R2 "CF=0 *" "DOS's create new file of 3RDPARTY.DAX"
  expect_eq "$(lord_names | grep -ix 3rdparty.dax)" "3RDPARTY.DAX" "DOS's lock on the host"
  start_in "$KIT" ./setup
  wait_for "<-Do This First"
  # To setup, DOS's lock is another program's empty lock that nobody
  # holds the host's lock on: it waits for it without a word on its bottom
  # row, which tells only of a live holder. Its look at the lock (it opens
  # the file to read who holds it) tells that it waits.
  rm -f "$WORK/watching"
  python3 - "$TREE/LORD" 3RDPARTY.DAX "$WORK/watching" <<'PY' &
import ctypes, os, select, struct, sys, time
where, name, ready = sys.argv[1:]
libc = ctypes.CDLL(None, use_errno=True)
fd = libc.inotify_init1(os.O_CLOEXEC)
if libc.inotify_add_watch(fd, where.encode(), 0x20) < 0:  # IN_OPEN
    sys.exit("cannot watch %s: %s" % (where, os.strerror(ctypes.get_errno())))
open(ready, "w").close()
deadline = time.monotonic() + 30
while time.monotonic() < deadline:
    if not select.select([fd], [], [], 0.1)[0]:
        continue
    buf, at = os.read(fd, 65536), 0
    while at < len(buf):
        _, _, _, length = struct.unpack_from("iIII", buf, at)
        if buf[at + 16:at + 16 + length].rstrip(b"\0").decode("latin-1") == name:
            sys.exit(0)
        at += 16 + length
sys.exit("nothing opened %s in %s within 30 s" % (name, where))
PY
  local watcher=$!
  wait_until 10 "the watcher of $TREE/LORD" test -e "$WORK/watching"
  keys 2 Enter
  wait "$watcher" || fail "setup did not look at DOS's lock (the watcher says why above)"
  cmp -s "$TREE/LORD/3rdparty.dat" "$WORK/list" || fail "setup changed the list while DOS held its lock"
  screen | grep -qF "installed." && fail "setup installed while DOS held the list's lock"
  go GO1
  dos_says R3 "CF=0 *" "DOS's wait for GO1"
  dos_says R4 "CF=* AX=*" "DOS's delete of its lock"
  too_slow=
  if [ "$(said R4)" = "CF=1 AX=2" ]; then
    too_slow=yes
  else
    dos_says R4 "CF=0 *" "DOS's delete of its lock"
  fi
  wait_for "The Hollow of the Korvane installed."
  installed
  expect_eq "$(lord_names | grep -ix 3rdparty.dax || true)" "" "a lock left in LORD"
  dosbox_ends
}
for try in 1 2 3; do
  dos_holds_the_lock
  [ -z "$too_slow" ] && break
  echo "setup broke DOS's lock before DOS deleted it (try $try): this machine took longer than 3 s to pass the go file on" >&2
done
[ -z "$too_slow" ] || fail "setup broke DOS's lock before DOS deleted it, three times"

# --- 2. setup holds its lock in a directory DOSBox listed before: DOS finds it taken ---
one_game_board
hold_flock "$KIT/Korv1/TEMP.WWX"  # the game's lock, which setup takes after the list's
dosbox_runs 'FIND R1 C:\LORD\*.*' 'WAIT R2 D:\GO1' 'CREATE R3 C:\LORD\3RDPARTY.DAX' 'OPEN R4 C:\LORD\3RDPARTY.DAX'
dos_says R1 "CF=0 AX=0" "DOS's listing of C:\\LORD"
start_in "$KIT" ./setup
wait_for "<-Do This First"
keys 2 Enter
# setup holds the list's lock and waits for the game's.
wait_for "Temp.WWX (another program). Ctrl-C ends the wait."
go GO1
dos_says R3 "CF=1 AX=80" "DOS's create new file of 3RDPARTY.DAX while setup holds it"
expect_eq "$(lord_names | grep -ix 3rdparty.dax)" "3RDPARTY.DAX" "setup's lock"
dos_says R4 "CF=0 *" "DOS's open of setup's lock"
[[ $(report_data R4) == "HOTK lock: setup, process "* ]] || fail "DOS reads another holder in 3RDPARTY.DAX: $(report_data R4 | head -1)"
let_go
wait_for "The Hollow of the Korvane installed."
installed
expect_eq "$(lord_names | tr '\n' ' ')" "3rdparty.dat Lognow.txt " "LORD's directory after the install"
dosbox_ends

# --- 3. a first LOGNOW.TXT made by setup is read by DOS, without RESCAN ---
one_game_board
rm "$TREE/LORD/Lognow.txt"
dosbox_runs 'FIND R1 C:\LORD\*.*' 'WAIT R2 D:\GO1' 'OPEN R3 C:\LORD\LOGNOW.TXT' 'OPEN R4 C:\LORD\LATER.TXT'
dos_says R1 "CF=0 AX=0" "DOS's listing of C:\\LORD"
start_in "$KIT" ./setup
wait_for "<-Do This First"
keys 2 Enter
wait_for "The Hollow of the Korvane installed."
installed
# Another Linux program's file in lower case, made after the listing too:
# DOS does not find it, so the listing is older than both.
printf 'later\r\n' > "$TREE/LORD/later.txt"
go GO1
dos_says R3 "CF=0 *" "DOS's open of setup's first LOGNOW.TXT"
[ -f "$TREE/LORD/LOGNOW.TXT" ] || fail "no LOGNOW.TXT in LORD's directory: $(lord_names | tr '\n' ' ')"
expect_eq "$(report_data R3 | od -An -c)" "$(head -c 64 "$TREE/LORD/LOGNOW.TXT" | od -An -c)" "the first bytes DOS read in LOGNOW.TXT"
dos_says R4 "CF=1 AX=2" "DOS's open of a later.txt made after the listing"
dosbox_ends

# --- 4. DOS's twin under setup's lock: nothing changes, setup gives back its own ---
one_game_board
cp "$TREE/LORD/3rdparty.dat" "$WORK/list"
: > "$TREE/LORD/3rdparty.daX"  # another program's lock, left behind
hold_flock "$KIT/Korv1/TEMP.WWX"
dosbox_runs 'FIND R1 C:\LORD\3RDPARTY.DAX' 'WAIT R2 D:\GO1' 'CREATE R3 C:\LORD\3RDPARTY.DAX'
dos_says R1 "CF=0 AX=0" "DOS's find first of the stale lock"
start_in "$KIT" ./setup
wait_for "<-Do This First"
keys 2 Enter
# setup breaks the stale lock after its 55 ticks, takes its own and waits
# for the game's.
wait_for "Temp.WWX (another program). Ctrl-C ends the wait."
expect_eq "$(lord_names | grep -ix 3rdparty.dax)" "3RDPARTY.DAX" "setup's lock, the stale one broken"
go GO1
# DOSBox's listing still names the broken lock: DOS's create makes it
# again, beside setup's, and DOS believes it holds the list's lock.
dos_says R3 "CF=0 *" "DOS's create new file of 3RDPARTY.DAX"
expect_eq "$(lord_names | grep -ix 3rdparty.dax | tr '\n' ' ')" "3RDPARTY.DAX 3rdparty.daX " "the two locks"
let_go
expect_eq "$(wait_exit)" 5 "exit code with DOS's twin under setup's lock"
screen | grep -q '^Runtime error 005 at' || fail "no runtime error 5 on the screen"
screen | tr '\n' ' ' | grep -qF 'Another program took the lock C:\LORD\3rdparty.daX while setup held it' ||
  fail "no word of the other program's lock"
cmp -s "$TREE/LORD/3rdparty.dat" "$WORK/list" || fail "setup changed the list under DOS's lock"
expect_eq "$(lord_names | tr '\n' ' ')" "3rdparty.daX 3rdparty.dat Lognow.txt " "LORD's directory: DOS's lock left, setup's own gone"
dosbox_ends
end_test dosbox_neighbour
