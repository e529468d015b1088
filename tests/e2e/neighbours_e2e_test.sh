#!/usr/bin/env bash
# The programs among a Linux board's users and processes, in a real
# terminal on real files: the board's files belong to LORD's user, the
# sysop runs setup as root or from an account of the board's group; a
# program of the kind holds a lock; upgrade is stopped by a signal or
# killed in the middle of its sweeps; two files answer to one DOS name; the
# old game still writes its player file. Takes the directory that holds the
# built programs.
set -eu
. "$(dirname "$0")/lib.sh"

BBS_UID=4242 BBS_GID=4243 MEMBER=4245
TITLE='`8The H`7ollo`%w of t`7he Ko`8rvane'

# board: LORD's list and news, game 1 configured for C:\LORD, the kit's
# programs; every directory open to all (what is tried is the files').
board() {
  one_game_board
  chmod 755 "$WORK"
  find "$TREE" -type d -exec chmod 777 {} +
  export DOS_DRIVE_C=$TREE
}

# install_as MASK [PREFIX...]: an install of game 1 through the menu, the
# program started with umask MASK under PREFIX (setpriv...); prints setup's
# exit code.
install_as() {
  local mask=$1
  shift
  start_in "$KIT" "sh -c 'umask $mask; exec $* ./setup'"
  wait_for "<-Do This First" 10
  keys 2 Enter
  wait_for "Press any key to continue." 15
  keys x q y
  wait_exit 15
}

# access FILE: owner:group mode
access() { stat -c '%u:%g %a' "$1"; }

# leftovers: lock files and new files that a run left behind.
leftovers() { find "$TREE" \( -name '*X' -o -name '*.$$$*' \) -printf '%P\n' | sort; }

# --- 1. the board's files stay the board's, whoever runs setup and whatever its umask ---
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv > /dev/null; then
  skipped "the runs as root and as a member of the board's group: they need root and setpriv"
else
  for mask in 000 077; do
    for who in root member; do
      board
      for f in LORD/3rdparty.dat LORD/Lognow.txt; do
        chown "$BBS_UID:$BBS_GID" "$TREE/$f"
        chmod 0660 "$TREE/$f"
      done
      if [ "$who" = root ]; then
        code=$(install_as "$mask")
        owner=$BBS_UID
      else
        chown -R "$BBS_UID:$BBS_GID" "$KIT/Korv1"
        chmod 0660 "$KIT/Korv1/Korvane.Cfg"
        code=$(install_as "$mask" setpriv --reuid=$MEMBER --regid=$MEMBER --groups=$BBS_GID)
        owner=$MEMBER
      fi
      expect_eq "$code" 0 "install as $who with umask $mask"
      grep -qF 'Go-HOTK.BAT /N* /E 1' "$TREE/LORD/3rdparty.dat" || fail "$who, umask $mask: no entry"
      for f in LORD/3rdparty.dat LORD/Lognow.txt; do
        expect_eq "$(access "$TREE/$f")" "$owner:$BBS_GID 660" "$f after an install as $who with umask $mask"
      done
      expect_eq "$(leftovers)" "" "left behind by an install as $who"
    done
  done
fi

# --- 1b. what setup makes where nothing stood is the board's, also when root runs it ---
if [ "$(id -u)" -eq 0 ]; then
  board
  rm -f "$TREE/LORD/Lognow.txt"
  chown -R "$BBS_UID:$BBS_GID" "$TREE"
  start_in "$KIT" "sh -c 'umask 022; exec ./setup'"
  wait_for "<-Do This First" 10
  keys G
  wait_for "Current Game: 1"
  keys + Enter
  wait_for "Current Game Number: 2"
  keys 1 Enter
  wait_for "include Filename AND extension:"
  keys Enter Enter Enter
  wait_for "<-Do This First"
  keys 2 Enter
  wait_for "Press any key to continue." 15
  keys x q y
  expect_eq "$(wait_exit 15)" 0 "setup as root in the board's tree"
  # Each made where none stood, under the name DOS stores.
  expect_eq "$(access "$KIT/KORV2")" "$BBS_UID:$BBS_GID 755" "a game's directory made by root"
  for f in DOORS/KORV/KORV2/KORVANE.CFG LORD/LOGNOW.TXT DOORS/KORV/GO-HOTK.BAT; do
    expect_eq "$(access "$TREE/$f")" "$BBS_UID:$BBS_GID 644" "$f made by root"
  done
else
  skipped "what setup makes where nothing stood, run by root: it needs root"
fi

# --- 2. locks: another program's left-over lock, and a live holder of the kit ---
board
printf '' > "$TREE/LORD/3rdparty.daX"  # left by a program that stopped: broken after about 3 s
start_in "$KIT" ./setup
wait_for "<-Do This First" 10
keys 2 Enter
wait_for "The Hollow of the Korvane installed." 15
keys x q y
expect_eq "$(wait_exit 15)" 0 "install past a stale lock"

# A holder or writer that a failing check leaves behind goes with the test.
trap 'kill ${holder:-} ${writer:-} 2> /dev/null || true; cleanup_tmux; rm -rf "$WORK"' EXIT

board
hold_flock "$TREE/LORD/3RDPARTY.DAX" kit  # as on a slow disk
start_in "$KIT" ./setup
wait_for "<-Do This First"
keys 2 Enter
# The wait's row shows once the lock has stood its 3 s: a live holder's
# lock is waited for, not broken.
wait_for "Waiting for 3rdparty.daX (setup, process $holder). Ctrl-C ends the wait."
expect_eq "$(head -c 11 "$TREE/LORD/3RDPARTY.DAX")" "HOTK lock: " "the live holder's lock, past 3 s"
let_go
wait_for "The Hollow of the Korvane installed."
row 25 | grep -q 'Waiting' && fail "the wait's line stayed"
keys x q y
expect_eq "$(wait_exit)" 0 "install after a live holder let go"

# ... and Ctrl-C ends such a wait, giving back what setup held and the
# bottom row as it was before the wait.
board
hold_flock "$TREE/LORD/LOGNOW.TXX" kit
start_in "$KIT" ./setup
wait_for "<-Do This First"
keys 2 Enter
wait_for "Waiting for Lognow.txX"
keys C-c
expect_eq "$(wait_exit)" 255 "Ctrl-C in a lock wait"
screen | grep -q '^\^C' || fail "no ^C after Ctrl-C in a lock wait"
expect_eq "$(row 25)" "" "the bottom row after Ctrl-C in a lock wait"
kill "$holder"
wait "$holder" 2>/dev/null || true
holder=
rm -f "$TREE/LORD/LOGNOW.TXX"  # the holder, killed, leaves its lock
expect_eq "$(leftovers)" "" "left behind by Ctrl-C in a lock wait"

# --- 3. upgrade stopped in the middle of its sweeps, then run again ---
# A board left by version 1.0, 128 games of 7680 players each (2.5 MB a
# game, so that the player files go to the disk in several groups), made
# once; each run gets a copy of it.
v1_games "$WORK/v1" 0 128 "30 * 256"
v1_copy() {
  rm -rf "$1"
  cp -a "$WORK/v1" "$1"
}

# upgrade_asks TREE: starts upgrade there, until it asks its question; its
# process number in $pid.
upgrade_asks() {
  start_in "$1/DOORS/KORV" "DOS_DRIVE_C='$1'" ./upgrade
  wait_for "[Y/N]"
  pid=$(pgrep -P "$(tm display -p -t t '#{pane_pid}')") || fail "no process of upgrade"
}

# nth N: N as an ordinal (1st, 2nd, 10th).
nth() {
  case $(($1 % 100)) in 11 | 12 | 13) echo "$1th"; return ;; esac
  case $(($1 % 10)) in 1) echo "$1st" ;; 2) echo "$1nd" ;; 3) echo "$1rd" ;; *) echo "$1th" ;; esac
}

# stopped_at TREE SIGNAL N EVENT NAME: upgrade on TREE, answered; SIGNAL
# reaches it the moment the N-th entry whose name matches NAME is made,
# put in place or removed (EVENT: made, placed, removed) anywhere in the
# tree. The test sees each as it happens (inotify), however fast the run.
stopped_at() {
  upgrade_asks "$1"
  rm -f "$WORK/watching"
  python3 - "$1" "$pid" "$2" "$3" "$4" "$5" "$WORK/watching" <<'PY' &
import ctypes, fnmatch, os, select, signal, struct, sys, time
root, pid, sig, n, event, pattern, ready = sys.argv[1:]
pid, n = int(pid), int(n)
mask = {"made": 0x100, "placed": 0x80, "removed": 0x200}[event]  # IN_CREATE, IN_MOVED_TO, IN_DELETE
libc = ctypes.CDLL(None, use_errno=True)
fd = libc.inotify_init1(os.O_CLOEXEC)
for d, _, _ in os.walk(root):
    if libc.inotify_add_watch(fd, d.encode(), mask) < 0:
        sys.exit("cannot watch %s: %s" % (d, os.strerror(ctypes.get_errno())))
open(ready, "w").close()
seen = 0
deadline = time.monotonic() + 120
while True:
    if time.monotonic() > deadline:
        sys.exit("the watcher saw %d of the %d entries within 120 s" % (seen, n))
    if not select.select([fd], [], [], 0.1)[0]:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            sys.exit("the run ended when the watcher had seen %d of the %d entries" % (seen, n))
        continue
    buf, at = os.read(fd, 65536), 0
    while at < len(buf):
        _, _, _, length = struct.unpack_from("iIII", buf, at)
        name = buf[at + 16:at + 16 + length].rstrip(b"\0").decode("latin-1")
        at += 16 + length
        if fnmatch.fnmatchcase(name, pattern):
            seen += 1
            if seen == n:
                os.kill(pid, getattr(signal, "SIG" + sig))
                sys.exit(0)
PY
  local watcher=$!
  wait_until 10 "the watcher of $1" test -e "$WORK/watching"
  keys y
  wait "$watcher" || fail "SIG$2 did not reach upgrade when the $(nth "$3") $5 was $4 (the watcher says why above)"
  wait_exit > /dev/null
  TREE=$1
  echo "upgrade stopped by SIG$2 when the $(nth "$3") $5 was $4 left: $(leftovers | wc -l) locks and new files;" \
    "$(find "$TREE" -name Players.Krv | wc -l) 1.0 and $(find "$TREE" -name PLAYER.KRV | wc -l) 1.5 player files" >&2
}

# unheld_leftovers WHAT: every lock file and new file that the stopped run
# left is held by nobody, and every lock file names the kit's run: the next
# run removes each at once, without a wait.
unheld_leftovers() {
  local f
  for f in $(leftovers); do
    flock -n "$TREE/$f" true || fail "$1: $f is still held"
    case "$f" in
      *X) expect_eq "$(head -c 11 "$TREE/$f")" "HOTK lock: " "$1: the lock file $f" ;;
    esac
  done
}

# rerun_without_wait TREE WHAT: upgrade on TREE again, to its end; the
# wait's bottom row never shows on the way (it would show for a lock that
# somebody still held).
rerun_without_wait() {
  local start i=0
  start=$(date +%s%N)
  upgrade_asks "$1"
  keys y
  until [ -s "$WORK/exit" ]; do
    row 25 | grep -qF "Waiting for" && fail "$2: the run after it waited on a lock"
    i=$((i + 1))
    [ "$i" -le 1200 ] || fail "$2: the upgrade after it did not end in 60 s"
    sleep 0.05
  done
  expect_eq "$(cat "$WORK/exit")" 0 "$2: the upgrade after it"
  echo "  the upgrade after it took $(( ($(date +%s%N) - start) / 1000000 )) ms" >&2
}

v1_copy "$WORK/clean"
upgrade_asks "$WORK/clean"
keys y
expect_eq "$(wait_exit 60)" 0 "a clean upgrade"

# stop_and_rerun SIGNAL N EVENT NAME: a run stopped at that moment and
# one after it leave the files of the clean run, and nothing else, but for
# the backup: each 1.0 file is in the stopped run's directory or the next
# one's, as it was.
stop_and_rerun() {
  local what="SIG$1 when the $(nth "$2") $4 was $3"
  v1_copy "$WORK/stopped"
  stopped_at "$WORK/stopped" "$@"
  if [ "$1" != KILL ]; then
    expect_eq "$(leftovers)" "" "left behind by $what"
  fi
  unheld_leftovers "$what"
  rerun_without_wait "$WORK/stopped" "$what"
  expect_eq "$(leftovers)" "" "left behind after the upgrade that followed $what"
  diff -r -x HOTK10.BAK "$WORK/clean" "$WORK/stopped" > /dev/null ||
    fail "after $what and a rerun: $(diff -rq -x HOTK10.BAK "$WORK/clean" "$WORK/stopped" | head -3)"
  kept_in_backup "$WORK/v1" "$WORK/stopped" "after $what and a rerun"
}
# Stopped by a signal while new player files are being made.
for sig in TERM HUP INT KILL; do
  stop_and_rerun "$sig" 10 made 'PLAYER.KRV.$$$*'
done
# ... and killed at moments spread over the whole run, the configurations'
# sweep (one lock taken after another) among them. What the run makes where
# nothing stood (locks, the 1.5 player files) has the names DOS stores.
stop_and_rerun KILL 1 made 3RDPARTY.DAX     # the list's lock, in the first sweep
stop_and_rerun KILL 1 placed 3rdparty.dat   # the list converted
stop_and_rerun KILL 1 made 'PLAYER.KRV.$$$*' # the first new player file
stop_and_rerun KILL 30 placed PLAYER.KRV    # a group of player files in place
stop_and_rerun KILL 100 removed Players.Krv # most 1.0 player files gone
stop_and_rerun KILL 1 made KORVANE.CFX      # the configurations' sweep, its first lock
stop_and_rerun KILL 64 placed Korvane.Cfg   # half of the configurations converted

# --- 4. two files that answer to one DOS name ---
board
mkdir -p "$KIT/Korv2"
chmod 777 "$KIT/Korv2"
printf 'A%.0s' $(seq 325) > "$KIT/Korv2/Players.Krv"
printf 'B%.0s' $(seq 325) > "$KIT/Korv2/PLAYERS.KRV"
start_in "$KIT" ./upgrade
wait_for "[Y/N]" 10
keys y
expect_eq "$(wait_exit 10)" 5 "upgrade with case twins"
tm capture-pane -p -J -t t | tr '\n' ' ' | grep -qF 'answer to this DOS name: "PLAYERS.KRV" "Players.Krv"' ||
  fail "no word of the twins"
expect_eq "$(head -c 3 "$KIT/Korv2/Players.Krv")$(head -c 3 "$KIT/Korv2/PLAYERS.KRV")" AAABBB "the twins"
[ ! -e "$KIT/Korv2/PLAYER.KRV" ] || fail "a 1.5 file was made of a twin"

# --- 5. the old game still writes its player file ---
board
mkdir -p "$KIT/Korv2"
python3 - "$KIT/Korv2" <<'PY'
import sys
d = sys.argv[1]
open(d + "/Korvane.Cfg", "wb").write(bytes([7]) + b"C:\\LORD" + bytes(248) + bytes([3]) + b"SYS" + bytes(252) + bytes(265))
open(d + "/Players.Krv", "wb").write(bytes(325) * 200000)
PY
python3 - "$KIT/Korv2/Players.Krv" "$WORK/writing" "$WORK/stop-writing" <<'PY' &
import os, sys, time
open(sys.argv[2], "w").close()
deadline = time.monotonic() + 120  # should the test never tell it to stop
with open(sys.argv[1], "ab", buffering=0) as f:
    while not os.path.exists(sys.argv[3]) and time.monotonic() < deadline:
        f.write(b"\1" * 325)
        time.sleep(0.001)
PY
writer=$!
wait_until 10 "the old game to write" test -e "$WORK/writing"
start_in "$KIT" ./upgrade
wait_for "[Y/N]" 10
keys y
expect_eq "$(wait_exit 30)" 5 "upgrade while the old game writes"
tm capture-pane -p -J -t t | tr '\n' ' ' | grep -qF 'Korv2\Players.Krv changed while upgrade converted it, so it is kept.' ||
  fail "no word of the changed file"
touch "$WORK/stop-writing"
wait "$writer"
writer=
records=$(( $(stat -c %s "$KIT/Korv2/Players.Krv") / 325 ))
start_in "$KIT" ./upgrade
wait_for "[Y/N]" 10
keys y
expect_eq "$(wait_exit 30)" 0 "upgrade once the old game has stopped"
[ ! -e "$KIT/Korv2/Players.Krv" ] || fail "the 1.0 file stayed"
expect_eq "$(stat -c %s "$KIT/Korv2/PLAYER.KRV")" $((records * 327)) "every player the old game wrote"
end_test neighbours
