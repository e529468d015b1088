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
  echo "neighbours e2e: the runs as root and as a member of the board's group need root and setpriv; skipped" >&2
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
  expect_eq "$(access "$KIT/Korv2")" "$BBS_UID:$BBS_GID 755" "a game's directory made by root"
  for f in DOORS/KORV/Korv2/Korvane.Cfg LORD/Lognow.txt DOORS/KORV/Go-HOTK.Bat; do
    expect_eq "$(access "$TREE/$f")" "$BBS_UID:$BBS_GID 644" "$f made by root"
  done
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

# hold_lock LOCK SECONDS: a run of the kit on another machine that holds
# LOCK for SECONDS, then gives it back; its process number in $holder.
hold_lock() {
  rm -f "$WORK/held"
  python3 - "$1" "$WORK/held" "$2" <<'PY' &
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o644)
fcntl.flock(fd, fcntl.LOCK_EX)
os.write(fd, b"HOTK lock: setup, process %d on elsewhere\r\n" % os.getpid())
open(sys.argv[2], "w").close()
time.sleep(float(sys.argv[3]))
os.unlink(sys.argv[1])
os.close(fd)
PY
  holder=$!
  until [ -e "$WORK/held" ]; do sleep 0.05; done
}

board
hold_lock "$TREE/LORD/3rdparty.daX" 10  # as on a slow disk
start_in "$KIT" ./setup
wait_for "<-Do This First" 10
keys 2 Enter
wait_for "Waiting for 3rdparty.daX (setup, process $holder). Ctrl-C ends the wait." 9
expect_eq "$(head -c 11 "$TREE/LORD/3rdparty.daX")" "HOTK lock: " "the live holder's lock, past 3 s"
wait_for "The Hollow of the Korvane installed." 15
row 25 | grep -q 'Waiting' && fail "the wait's line stayed"
keys x q y
expect_eq "$(wait_exit 15)" 0 "install after a live holder let go"
wait "$holder"

# ... and Ctrl-C ends such a wait, giving back what setup held.
board
hold_lock "$TREE/LORD/Lognow.txX" 30
start_in "$KIT" ./setup
wait_for "<-Do This First" 10
keys 2 Enter
wait_for "Waiting for Lognow.txX" 10
keys C-c
expect_eq "$(wait_exit 5)" 255 "Ctrl-C in a lock wait"
kill "$holder"
wait "$holder" 2>/dev/null || true
rm -f "$TREE/LORD/Lognow.txX"  # the holder, killed, leaves its lock
expect_eq "$(leftovers)" "" "left behind by Ctrl-C in a lock wait"

# --- 3. upgrade stopped in the middle of its sweeps, then run again ---
# upgrade_until TREE: starts upgrade there and answers its question.
upgrade_until() {
  start_in "$1/DOORS/KORV" "DOS_DRIVE_C='$1'" ./upgrade
  wait_for "[Y/N]" 10
  keys y
}
v1_games "$WORK/clean" 0 128 "30 * 256"
upgrade_until "$WORK/clean"
expect_eq "$(wait_exit 60)" 0 "a clean upgrade"
for sig in TERM HUP INT KILL; do
  v1_games "$WORK/stopped" 0 128 "30 * 256"
  upgrade_until "$WORK/stopped"
  # Once the player files' sweep has begun (its turning bar shows).
  i=0
  until row 3 | grep -q '[/\\│─]'; do
    i=$((i + 1)); [ "$i" -lt 400 ] || fail "upgrade did not reach its second sweep"; sleep 0.01
  done
  sleep 0.1
  pid=$(pgrep -P "$(tm display -p -t t '#{pane_pid}')" || true)
  [ -n "$pid" ] || fail "upgrade ended before SIG$sig could stop it"
  kill "-$sig" "$pid"
  wait_exit 10 > /dev/null
  TREE=$WORK/stopped
  echo "upgrade stopped by SIG$sig left: $(leftovers | wc -l) locks and new files; $(find "$TREE" -name Players.Krv | wc -l) 1.0 player files" >&2
  if [ "$sig" != KILL ]; then
    expect_eq "$(leftovers)" "" "left behind by SIG$sig"
  fi
  start=$(date +%s%N)
  upgrade_until "$WORK/stopped"
  expect_eq "$(wait_exit 60)" 0 "the upgrade after SIG$sig"
  took=$(( ($(date +%s%N) - start) / 1000000 ))
  echo "  the upgrade after it took $took ms" >&2
  [ "$took" -lt 3000 ] || fail "the upgrade after SIG$sig took $took ms: it waited on locks"
  expect_eq "$(leftovers)" "" "left behind after the upgrade that followed SIG$sig"
  diff -r "$WORK/clean" "$WORK/stopped" > /dev/null || fail "after SIG$sig and a rerun: $(diff -rq "$WORK/clean" "$WORK/stopped" | head -3)"
done
# ... and killed at moments spread over the whole run, the configurations'
# sweep (one lock taken after another) among them.
for round in 1 2 3 4 5 6; do
  v1_games "$WORK/stopped" 0 128 "30 * 256"
  upgrade_until "$WORK/stopped"
  sleep "0.$((RANDOM % 8 + 1))"
  # The run may have ended on its own by now: then there is nothing to kill.
  pid=$(pgrep -P "$(tm display -p -t t '#{pane_pid}')" || true)
  [ -z "$pid" ] || kill -KILL "$pid" 2> /dev/null || true
  wait_exit 10 > /dev/null
  start=$(date +%s%N)
  upgrade_until "$WORK/stopped"
  expect_eq "$(wait_exit 60)" 0 "the upgrade after a kill, round $round"
  took=$(( ($(date +%s%N) - start) / 1000000 ))
  [ "$took" -lt 3000 ] || fail "the upgrade after a kill took $took ms, round $round: it waited on a lock"
  TREE=$WORK/stopped
  expect_eq "$(leftovers)" "" "left behind after a kill and a rerun, round $round"
  diff -r "$WORK/clean" "$WORK/stopped" > /dev/null ||
    fail "after a kill and a rerun, round $round: $(diff -rq "$WORK/clean" "$WORK/stopped" | head -3)"
done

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
[ ! -e "$KIT/Korv2/Player.Krv" ] || fail "a 1.5 file was made of a twin"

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
with open(sys.argv[1], "ab", buffering=0) as f:
    while not os.path.exists(sys.argv[3]):
        f.write(b"\1" * 325)
        time.sleep(0.001)
PY
writer=$!
until [ -e "$WORK/writing" ]; do sleep 0.05; done
start_in "$KIT" ./upgrade
wait_for "[Y/N]" 10
keys y
expect_eq "$(wait_exit 30)" 5 "upgrade while the old game writes"
tm capture-pane -p -J -t t | tr '\n' ' ' | grep -qF 'Korv2\Players.Krv changed while upgrade converted it, so it is kept.' ||
  fail "no word of the changed file"
touch "$WORK/stop-writing"
wait "$writer"
records=$(( $(stat -c %s "$KIT/Korv2/Players.Krv") / 325 ))
start_in "$KIT" ./upgrade
wait_for "[Y/N]" 10
keys y
expect_eq "$(wait_exit 30)" 0 "upgrade once the old game has stopped"
[ ! -e "$KIT/Korv2/Players.Krv" ] || fail "the 1.0 file stayed"
expect_eq "$(stat -c %s "$KIT/Korv2/Player.Krv")" $((records * 327)) "every player the old game wrote"
echo "neighbours e2e: ok"
