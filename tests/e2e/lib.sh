# Helpers for the terminal tests: a private tmux server, waiting for text on
# the 80 x 25 screen, and reading what a program left behind. Sourced with
# the directory of the built programs as $1: sets BIN to it and WORK to a
# scratch directory that goes, with the tmux server, when the test ends.
set -eu
BIN=$(cd "$1" && pwd)
# The programs of a build for another machine run under its emulator:
# KIT_EMULATOR names it (qemu-aarch64 for arm64), and a test that can run
# them so starts each program as `$RUN ./setup`. RUN is empty for the
# machine's own programs.
RUN=${KIT_EMULATOR:+$(command -v "$KIT_EMULATOR")}
# kit_version: the version the programs tell, from its one place in the
# source tree.
kit_version() { bash "$(dirname "${BASH_SOURCE[0]}")/../../scripts/version"; }
WORK=$(mktemp -d)
trap 'cleanup_tmux; rm -rf "$WORK"' EXIT

# Without DOSBOX_CONF, the programs read DOSBox's own configuration in the
# home directory: each test has a home of its own, empty unless it puts
# one there, and no DOSBOX_CONF of its caller's.
export HOME=$WORK/home
mkdir -p "$HOME"
unset DOSBOX_CONF XDG_CONFIG_HOME

SOCK="kit-e2e-$$"
# A bare name after -t is made an exact session ("=t:"): tmux looks a bare
# name up as a window of its current session too, so a key sent to "t"
# just after another session was made was seen to land in that newest
# session instead (under load, about one key in sixty).
tm() {
  local args=() prev=''
  for a in "$@"; do
    [ "$prev" = -t ] && [[ $a != *[:.%=]* ]] && a="=$a:"
    args+=("$a")
    prev=$a
  done
  tmux -L "$SOCK" "${args[@]}"
}
cleanup_tmux() { tm kill-server 2>/dev/null || true; }
# A session that lives as long as the test, so that the server never
# shuts down when the last program's session is killed and a new one is
# started against it at once.
tm new-session -d -s keeper -x 80 -y 25 "sleep 86400"

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  tm capture-pane -p -t t >&2 2>/dev/null || true
  exit 1
}

# start_in DIR COMMAND...: runs COMMAND in a new 80 x 25 session from DIR,
# with DOS_DRIVE_C and DOSBOX_CONF as this shell has them; its exit code
# lands in $WORK/exit.
start_in() {
  local dir=$1
  shift
  rm -f "$WORK/exit" "$WORK/stty"
  tm kill-session -t t 2>/dev/null || true
  tm new-session -d -s t -x 80 -y 25 -c "$dir" \
    "env LANG=C.UTF-8 TERM=xterm-256color ${DOS_DRIVE_C:+DOS_DRIVE_C='$DOS_DRIVE_C'} ${DOSBOX_CONF:+DOSBOX_CONF='$DOSBOX_CONF'} $*; rc=\$?; stty -a > '$WORK/stty'; echo \$rc > '$WORK/exit'; sleep 600"
}

screen() { tm capture-pane -p -t t; }

# The waits below look every 50 ms and give up after SECONDS (20 unless
# told): a bound for a program that hangs, far beyond what any step takes
# on a loaded machine, never a time that a check depends on.

# wait_for TEXT [SECONDS]: until TEXT is on the screen.
wait_for() {
  local text=$1 limit=${2:-20} i=0
  while ! screen | grep -qF -- "$text"; do
    i=$((i + 1))
    [ "$i" -gt $((limit * 20)) ] && fail "waited for: $text"
    sleep 0.05
  done
}

# wait_gone TEXT [SECONDS]: until TEXT is no longer on the screen.
wait_gone() {
  local text=$1 limit=${2:-20} i=0
  while screen | grep -qF -- "$text"; do
    i=$((i + 1))
    [ "$i" -gt $((limit * 20)) ] && fail "waited for this to go: $text"
    sleep 0.05
  done
}

# wait_exit [SECONDS]: until the program has ended; prints its exit code.
wait_exit() {
  local limit=${1:-20} i=0
  while [ ! -s "$WORK/exit" ]; do
    i=$((i + 1))
    [ "$i" -gt $((limit * 20)) ] && fail "the program did not end"
    sleep 0.05
  done
  cat "$WORK/exit"
}

# wait_until SECONDS WHAT COMMAND...: until COMMAND succeeds (a file
# another process makes, a state it reaches), looking every 50 ms; fails,
# naming WHAT, after SECONDS.
wait_until() {
  local limit=$1 what=$2 i=0
  shift 2
  until "$@"; do
    i=$((i + 1))
    [ "$i" -gt $((limit * 20)) ] && fail "waited $limit s for $what"
    sleep 0.05
  done
}

# skipped WHAT: a part of the test that this machine cannot run (it needs
# root, a program, a loop device) is said at once, and the test ends as
# skipped (end_test) once the rest has passed.
SKIPPED=()
skipped() {
  echo "SKIPPED: $*" >&2
  SKIPPED+=("$*")
}

# end_test NAME: the test has passed; with a part skipped, it ends with
# exit code 77, which CTest reports as a skip (SKIP_RETURN_CODE).
end_test() {
  if [ ${#SKIPPED[@]} -gt 0 ]; then
    echo "$1 e2e: ok, but for what was skipped: ${SKIPPED[*]}"
    exit 77
  fi
  echo "$1 e2e: ok"
}

# keys KEY...: types the keys, as tmux names them. They wait in the
# terminal until the program reads them, so a check after them waits for
# what they show: a wait_for, a wait_gone, or the effect of a later key,
# which the program reads only after them.
keys() { tm send-keys -t t "$@"; }

# keys_read [SECONDS]: until the program has read every key typed (the
# pane's terminal holds none unread), for keys whose effect, if any, is
# that nothing happens.
keys_read() {
  local limit=${1:-20}
  # A round trip to the server: what it was sent is in the terminal by now.
  tm display -p -t t '' > /dev/null
  python3 - "$(tm display -p -t t '#{pane_tty}')" "$limit" <<'PY' || fail "the program did not read the keys typed"
import fcntl, os, struct, sys, termios, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
deadline = time.monotonic() + float(sys.argv[2])
while struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0] > 0:
    if time.monotonic() > deadline:
        sys.exit(1)
    time.sleep(0.01)
PY
}

# row N: line N (1-based) of the screen.
row() { screen | sed -n "$1p"; }

expect_eq() { [ "$1" = "$2" ] || fail "$3: got [$1], expected [$2]"; }

# hold_flock FILE [kit]: another program holds FILE, made for it, with the
# host's lock (flock) until let_go. With "kit" the file also says who holds
# it, as a run of the kit on another machine would; without, it is empty.
# Its process number in $holder.
hold_flock() {
  rm -f "$WORK/held" "$WORK/let-go"
  mkfifo "$WORK/let-go"
  python3 - "$1" "$WORK/held" "$WORK/let-go" "${2:-}" <<'PY' &
import fcntl, os, signal, sys
signal.alarm(120)  # ends it, should the test never let go
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o644)
fcntl.flock(fd, fcntl.LOCK_EX)
if sys.argv[4] == "kit":
    os.write(fd, b"HOTK lock: setup, process %d on elsewhere\r\n" % os.getpid())
open(sys.argv[2], "w").close()
open(sys.argv[3]).read()  # until the test lets go
os.unlink(sys.argv[1])
os.close(fd)
PY
  holder=$!
  wait_until 10 "the holder to take $1" test -e "$WORK/held"
}
# let_go: the holder of hold_flock gives its lock back and ends.
let_go() {
  echo > "$WORK/let-go"
  wait "$holder"
  holder=
}

# kept_in_backup BEFORE TREE WHAT: every file of the board BEFORE (a copy
# of TREE as it stood before upgrade ran there) that TREE no longer holds
# as it was is in the directory of one of the runs in TREE's backup
# (DOORS/KORV/HOTK10.BAK), byte for byte: never neither.
kept_in_backup() {
  local f run found
  for f in $(cd "$1" && find . -type f ! -path './DOORS/KORV/HOTK10.BAK/*' -printf '%P\n'); do
    cmp -s "$1/$f" "$2/$f" && continue
    found=
    for run in "$2"/DOORS/KORV/HOTK10.BAK/*/; do
      cmp -s "$1/$f" "$run/C/$f" && found=$run
    done
    [ -n "$found" ] || fail "$3: $f is neither in its place nor in the backup"
  done
}

# one_game_board: a BBS in $WORK/bbs (TREE) with LORD's list and news, the
# kit with both programs in DOORS/KORV (KIT), game 1 configured for C:\LORD.
one_game_board() {
  rm -rf "$WORK/bbs"
  TREE=$WORK/bbs
  KIT=$TREE/DOORS/KORV
  mkdir -p "$KIT/Korv1" "$TREE/LORD"
  cp "$BIN/setup" "$BIN/upgrade" "$KIT/"
  printf 'Call C:\\DOORS\\XMAS\\XMAS.BAT /N*\r\n`2The Christmas Tree\r\n' > "$TREE/LORD/3rdparty.dat"
  printf 'n1\r\nn2\r\nn3\r\nn4\r\nn5\r\n' > "$TREE/LORD/Lognow.txt"
  python3 - "$KIT/Korv1/Korvane.Cfg" <<'PY'
import sys
def field(text, cap):
    return bytes([len(text)]) + text + b"\0" * (cap - len(text))
open(sys.argv[1], "wb").write(field(b"C:\\LORD\\", 255) + field(b"ONE", 255) + bytes(265) + field(b"SET ME!", 255))
PY
}

# v1_games ROOT FIRST END RECORDS: a board left by version 1.0 under ROOT:
# upgrade in DOORS/KORV, the games FIRST to END-1 each with a 1.0
# configuration for C:\LORD and a player file of RECORDS records (a Python
# expression, evaluated for each game with `rng` a seeded random source),
# and every game's 1.0 line in LORD's list.
v1_games() {
  rm -rf "$1"
  mkdir -p "$1/DOORS/KORV" "$1/LORD"
  cp "$BIN/upgrade" "$1/DOORS/KORV/"
  python3 - "$1" "$2" "$3" "$4" <<'PY'
import os, random, sys
root, first, end, records = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
rng = random.Random(7)
lines = []
for n in range(first, end):
    d = "%s/DOORS/KORV/Korv%d" % (root, n)
    os.mkdir(d)
    cfg = bytes([7]) + b"C:\\LORD" + bytes(248) + bytes([3]) + b"SYS" + bytes(252) + bytes(265)
    open(d + "/Korvane.Cfg", "wb").write(cfg)
    open(d + "/Players.Krv", "wb").write(rng.randbytes(325 * eval(records)))
    lines += ["C:\\DOORS\\KORV\\Korvane /N* /E %d" % n, "Game %d" % n]
open(root + "/LORD/3rdparty.dat", "w", newline="").write("\r\n".join(lines) + "\r\n")
PY
}
