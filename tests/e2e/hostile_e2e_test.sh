#!/usr/bin/env bash
# The programs against a careless or hostile neighbour, in a real terminal
# on real files: links planted at the names an install uses, setup and
# upgrade started at the same moment, two upgrades at the same moment, a
# terminal that goes away, and a
# program directory that DOS cannot name. Takes the directory that holds
# the built programs.
set -eu
. "$(dirname "$0")/lib.sh"

TITLE='`8The H`7ollo`%w of t`7he Ko`8rvane'

# fresh_tree: a BBS with LORD's list and news, the kit with both programs,
# game 1 configured for C:\LORD and game 2 left by version 1.0.
fresh_tree() {
  rm -rf "$WORK/bbs"
  TREE=$WORK/bbs
  KIT=$TREE/DOORS/KORV
  mkdir -p "$KIT/Korv1" "$KIT/Korv2" "$TREE/LORD"
  cp "$BIN/setup" "$BIN/upgrade" "$KIT/"
  printf 'Call C:\\DOORS\\XMAS\\XMAS.BAT /N*\r\n`2The Christmas Tree\r\nC:\\DOORS\\KORV\\Korvane /N* /E 2\r\n%s\r\nLAST LINE\r\n' \
    "$TITLE" > "$TREE/LORD/3rdparty.dat"
  printf 'n1\r\nn2\r\nn3\r\nn4\r\nn5\r\n' > "$TREE/LORD/Lognow.txt"
  python3 - "$KIT" <<'PY'
import sys
kit = sys.argv[1]
def field(text, cap):
    return bytes([len(text)]) + text + b"\0" * (cap - len(text))
old = field(b"C:\\LORD", 255) + field(b"TWO", 255) + bytes(265)
open(kit + "/Korv1/Korvane.Cfg", "wb").write(field(b"C:\\LORD\\", 255) + field(b"ONE", 255) + bytes(265) + field(b"SET ME!", 255))
open(kit + "/Korv2/Korvane.Cfg", "wb").write(old)
open(kit + "/Korv2/Players.Krv", "wb").write(bytes(range(256)) + bytes(69))
PY
}

# leftovers: lock files and new files that a run left behind.
leftovers() { find "$TREE" \( -name '*X' -o -name '*.$$$*' \) -printf '%P\n' | sort; }

# upgrade_in SESSION TREE: starts upgrade in a session of its own; its exit
# code lands in $WORK/SESSION.exit.
upgrade_in() {
  rm -f "$WORK/$1.exit"
  tm kill-session -t "$1" 2>/dev/null || true
  tm new-session -d -s "$1" -x 80 -y 25 -c "$2/DOORS/KORV" \
    "env LANG=C.UTF-8 TERM=xterm-256color DOS_DRIVE_C='$2' ./upgrade; echo \$? > '$WORK/$1.exit'; sleep 600"
  local i=0
  until tm capture-pane -p -t "$1" | grep -qF "[Y/N]"; do
    i=$((i + 1)); [ $i -lt 400 ] || fail "upgrade did not ask in $1"; sleep 0.05
  done
}
# upgrade_end SESSION: until that upgrade has ended; prints its exit code.
upgrade_end() {
  local i=0
  until [ -s "$WORK/$1.exit" ]; do
    i=$((i + 1)); [ $i -lt 1200 ] || fail "upgrade did not end in $1"; sleep 0.05
  done
  cat "$WORK/$1.exit"
}

# --- a link at a lock's name: refused, never followed nor moved ---
fresh_tree
echo precious > "$WORK/victim"
ln -s "$WORK/victim" "$TREE/LORD/3rdparty.\$\$\$"
ln -s "$WORK/victim" "$TREE/LORD/3rdparty.daX"
cp "$TREE/LORD/3rdparty.dat" "$WORK/list.before"
export DOS_DRIVE_C=$TREE
start_in "$KIT" ./setup
wait_for "<-Do This First"
keys 2 Enter
wait_for "it is a symbolic link, not a lock"
expect_eq "$(wait_exit 15)" 5 "exit code with a link at the list's lock"
expect_eq "$(cat "$WORK/victim")" precious "the file the lock's link pointed to"
[ -L "$TREE/LORD/3rdparty.daX" ] || fail "the link at the lock's name was moved"
cmp -s "$WORK/list.before" "$TREE/LORD/3rdparty.dat" || fail "the list changed though its lock was refused"

# --- links at the install's temporary names: passed over ---
rm "$TREE/LORD/3rdparty.daX"
start_in "$KIT" ./setup
wait_for "<-Do This First"
keys 2 Enter
wait_for "The Hollow of the Korvane installed."
keys x q y
expect_eq "$(wait_exit 15)" 0 "exit code with a planted link"
expect_eq "$(cat "$WORK/victim")" precious "the file a link pointed to"
[ -f "$TREE/LORD/3rdparty.dat" ] && [ ! -L "$TREE/LORD/3rdparty.dat" ] || fail "3rdparty.dat is no regular file"
head -c 40 "$TREE/LORD/3rdparty.dat" | grep -qF 'Call C:\DOORS\KORV\Go-HOTK.BAT /N* /E 1' || fail "no entry on top"
[ -L "$TREE/LORD/3rdparty.\$\$\$" ] || fail "a link at a name the kit does not use was touched"
expect_eq "$(leftovers)" "LORD/3rdparty.\$\$\$" "left behind"

# --- setup and upgrade at the same moment, three times over ---
for round in 1 2 3; do
  fresh_tree
  start_in "$KIT" ./setup
  wait_for "<-Do This First"
  keys 2
  upgrade_in u "$TREE"
  tm send-keys -t t Enter
  tm send-keys -t u y
  wait_for "The Hollow of the Korvane installed." 30
  keys x q y
  expect_eq "$(wait_exit 15)" 0 "setup's exit code, round $round"
  expect_eq "$(upgrade_end u)" 0 "upgrade's exit code, round $round"
  printf 'Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E 1\r\n%s\r\nCall C:\\DOORS\\XMAS\\XMAS.BAT /N*\r\n`2The Christmas Tree\r\nCall C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E 2\r\n%s\r\nLAST LINE\r\n' \
    "$TITLE" "$TITLE" > "$WORK/list"
  cmp "$WORK/list" "$TREE/LORD/3rdparty.dat" || fail "round $round: the list lost a change: $(cat -A "$TREE/LORD/3rdparty.dat")"
  expect_eq "$(stat -c %s "$KIT/Korv2/Korvane.Cfg")" 1033 "round $round: game 2's configuration"
  expect_eq "$(stat -c %s "$KIT/Korv2/PLAYER.KRV")" 327 "round $round: game 2's players"
  expect_eq "$(leftovers)" "" "round $round: left behind"
done
tm kill-session -t u 2>/dev/null || true

# --- two upgrades at the same moment, on enough games that each converts
# while the other does: whichever
# finishes what, every game ends with its own players, as after one run,
# and each 1.0 file is in the directory of one of the runs in the backup ---
v1_games "$WORK/v1" 10 210 "rng.randrange(1, 120)"
v1_games "$WORK/alone" 10 210 "rng.randrange(1, 120)"
upgrade_in alone "$WORK/alone"
tm send-keys -t alone y
expect_eq "$(upgrade_end alone)" 0 "one upgrade's exit code"
for round in 1 2; do
  v1_games "$WORK/both" 10 210 "rng.randrange(1, 120)"
  upgrade_in u1 "$WORK/both"
  upgrade_in u2 "$WORK/both"
  tm send-keys -t u1 y
  tm send-keys -t u2 y
  codes="$(upgrade_end u1) $(upgrade_end u2)"
  # One of them may find a 1.0 file gone that the other has finished with
  # (runtime error 2), or a 1.5 file made by the other while it made its
  # own (5); a third run then finds what is left to do.
  case "$codes" in 0\ 0|0\ [25]|[25]\ 0) ;; *) fail "round $round: exit codes $codes" ;; esac
  upgrade_in u3 "$WORK/both"
  tm send-keys -t u3 y
  expect_eq "$(upgrade_end u3)" 0 "round $round: the third run's exit code"
  diff -r -x HOTK10.BAK "$WORK/alone" "$WORK/both" >/dev/null ||
    fail "round $round: two upgrades at once left other files: $(diff -rq -x HOTK10.BAK "$WORK/alone" "$WORK/both" | head -5)"
  kept_in_backup "$WORK/v1" "$WORK/both" "round $round"
done
tm kill-session -t u1 2>/dev/null || true
tm kill-session -t u2 2>/dev/null || true

# --- the terminal goes away: the program ends at once, as a hang-up does ---
fresh_tree
python3 - "$KIT" <<'PY'
import fcntl, os, select, struct, subprocess, sys, termios, time
kit = sys.argv[1]
master, slave = os.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
# A session of its own without a controlling terminal: closing the master
# sends no SIGHUP, the program only finds its input gone.
p = subprocess.Popen(["./setup"], cwd=kit, stdin=slave, stdout=slave, stderr=slave, env=env, start_new_session=True)
os.close(slave)
seen, deadline = b"", time.time() + 5
while b"Do This First" not in seen:
    if time.time() > deadline:
        sys.exit("setup did not show its menu")
    if select.select([master], [], [], 0.1)[0]:
        seen += os.read(master, 4096)
os.close(master)
try:
    code = p.wait(timeout=3)
except subprocess.TimeoutExpired:
    p.kill()
    sys.exit("setup did not end when its terminal went away")
if code != 129:
    sys.exit("exit code %d after the terminal went away, not 129" % code)
if any(name.upper() == "GO-HOTK.BAT" for name in os.listdir(kit)):
    sys.exit("a program whose terminal went away wrote its batch")
PY

# --- a program directory DOS cannot name: one message, exit code 1, nothing touched ---
fresh_tree
mkdir -p "$TREE/DOORS/a:b"
cp "$BIN/setup" "$TREE/DOORS/a:b/"
start_in "$TREE/DOORS/a:b" ./setup
expect_eq "$(wait_exit)" 1 "exit code in a directory DOS cannot name"
tm capture-pane -p -J -t t | tr "\n" " " | grep -qF 'DOS cannot use the program'"'"'s directory C:\DOORS\a:b\' ||
  fail "no word of the directory"
expect_eq "$(ls "$TREE/DOORS/a:b")" setup "files beside the program"
echo "hostile e2e: ok"
