#!/usr/bin/env bash
# What tells a lock or a new file of another program from a leftover, on
# real files in a real terminal: a program that is not the kit holds its
# lock with the host's lock (flock) and its own text in it; and LORD's
# directory lies on a file system whose times tick in whole seconds (ext2
# with 128-byte inodes, loop-mounted), where another program changes it in
# the second after setup looked at it. Takes the directory that holds the
# built programs.
set -eu
. "$(dirname "$0")/lib.sh"

# board_on ROOT: LORD's list and news in ROOT/LORD, game 1 configured for
# C:\LORD, setup in ROOT/DOORS/KORV; DOS_DRIVE_C on ROOT.
board_on() {
  TREE=$1
  KIT=$TREE/DOORS/KORV
  mkdir -p "$KIT/Korv1" "$TREE/LORD"
  cp "$BIN/setup" "$KIT/"
  printf 'Call C:\\DOORS\\XMAS\\XMAS.BAT /N*\r\n`2The Christmas Tree\r\n' > "$WORK/list"
  cp "$WORK/list" "$TREE/LORD/3rdparty.dat"
  printf 'n1\r\nn2\r\nn3\r\nn4\r\nn5\r\n' > "$TREE/LORD/Lognow.txt"
  python3 - "$KIT/Korv1/Korvane.Cfg" <<'PY'
import sys
def field(text, cap):
    return bytes([len(text)]) + text + b"\0" * (cap - len(text))
open(sys.argv[1], "wb").write(field(b"C:\\LORD\\", 255) + field(b"ONE", 255) + bytes(265) + field(b"SET ME!", 255))
PY
  export DOS_DRIVE_C=$TREE
}

# --- 1. another program's lock, held with flock: live however long it stands ---
board_on "$WORK/flock"
LOCK=$TREE/LORD/3rdparty.daX
rm -f "$WORK/holder"
flock "$LOCK" sh -c "printf 'LORDCFG.EXE node 3\r\n' > '$LOCK'; echo \$\$ > '$WORK/holder.new'; mv '$WORK/holder.new' '$WORK/holder'; exec sleep 600" > /dev/null 2>&1 &
wait_until 10 "flock to hold the lock" test -s "$WORK/holder"
holder=$(cat "$WORK/holder")
trap 'kill ${holder:-} 2> /dev/null || true; cleanup_tmux; rm -rf "$WORK"' EXIT
start_in "$KIT" ./setup
wait_for "<-Do This First" 10
keys 2 Enter
wait_for "3rdparty.daX (LORDCFG.EXE node 3). Ctrl-C ends the wait." 10
started=$(date +%s%N)
# Twice as long as another program's unheld lock may stand: still waited for.
until [ $(( ($(date +%s%N) - started) / 1000000 )) -ge 6000 ]; do
  row 25 | grep -qF "3rdparty.daX (LORDCFG.EXE node 3)" || fail "the wait for the held lock ended"
  sleep 0.2
done
expect_eq "$(cat "$LOCK")" "$(printf 'LORDCFG.EXE node 3\r')" "the held lock, untouched"
grep -qF 'Go-HOTK' "$TREE/LORD/3rdparty.dat" && fail "installed past a held lock"
kill "$holder"
wait 2> /dev/null || true
holder=
# The holder is gone and its lock stays behind, held by nobody: another
# program's leftover, broken after about 3 s.
wait_for "The Hollow of the Korvane installed." 15
keys x q y
expect_eq "$(wait_exit 10)" 0 "install after the holder ended"
[ ! -e "$LOCK" ] || fail "a lock was left"
[ ! -e "$TREE/LORD/3RDPARTY.DAX" ] || fail "setup's own lock was left"

# --- 2. LORD's directory on a file system whose times tick in whole seconds ---
# next_second: until a new second has just begun, so that what follows at
# once falls within one second of the file system's times.
next_second() {
  local now i=0
  now=$(date +%s)
  while [ "$(date +%s)" = "$now" ]; do
    i=$((i + 1))
    [ "$i" -lt 300 ] || fail "the clock did not reach the next second"
    sleep 0.01
  done
  SECOND=$(date +%s)
}
# same_second WHAT: notes in IN_ONE_SECOND whether WHAT still came in the
# second of next_second; when it did not, the run showed nothing that a
# whole-second file system does, and is made again.
same_second() {
  if [ "$(date +%s)" != "$SECOND" ]; then
    echo "liveness e2e: $1 fell into the next second; once more" >&2
    IN_ONE_SECOND=no
  fi
}
# in_one_second WHAT SCENARIO: SCENARIO N (its N-th try) until what it
# changes falls within one second of setup's look; fails after 5 tries.
in_one_second() {
  local try
  for try in 1 2 3 4 5; do
    IN_ONE_SECOND=yes
    "$2" "$try"
    [ "$IN_ONE_SECOND" = yes ] && return
  done
  fail "$1 never fell within the second of setup's look in 5 tries: the whole-second file system was not tried"
}

# The list replaced by 3RDPARTY.DAT (as a DOS program names it) in the
# second after setup looked for it and found none: setup finds it now.
new_list() {
  board_on "$MNT/a$1"
  rm "$TREE/LORD/3rdparty.dat"
  start_in "$KIT" ./setup
  wait_for "<-Do This First" 10
  next_second
  touch "$TREE/LORD/x" && rm "$TREE/LORD/x"
  tm send-keys -t t 2 Enter
  wait_for "Cannot find 3rdparty.dat" 5
  cp "$WORK/list" "$TREE/LORD/NEW.TMP" && mv "$TREE/LORD/NEW.TMP" "$TREE/LORD/3RDPARTY.DAT"
  same_second "the new list"
  keys x
  keys 2 Enter
  wait_for "The Hollow of the Korvane installed." 10
  grep -qF 'Go-HOTK.BAT /N* /E 1' "$TREE/LORD/3RDPARTY.DAT" || fail "the entry is not in the list"
  keys x q y
  expect_eq "$(wait_exit 10)" 0 "install into the list that came in the same second"
  expect_eq "$(ls "$TREE/LORD" | tr '\n' ' ')" "3RDPARTY.DAT Lognow.txt " "LORD after the install"
}

# A DOS program makes its empty lock 3RDPARTY.DAX in the second in which
# setup's install changed LORD's directory: the uninstall that follows
# waits for it as for any other program's lock, and never makes a second
# entry of that DOS name beside it.
dos_lock() {
  board_on "$MNT/b$1"
  start_in "$KIT" ./setup
  wait_for "<-Do This First" 10
  next_second
  tm send-keys -t t 2 Enter
  wait_for "The Hollow of the Korvane installed." 5
  : > "$TREE/LORD/3RDPARTY.DAX"
  same_second "the DOS program's lock"
  keys x
  local started took i=0
  started=$(date +%s%N)
  tm send-keys -t t 3 Enter
  until screen | grep -qF "The Hollow of the Korvane has been Un-Installed."; do
    if [ "$(find "$TREE/LORD" -maxdepth 1 -iname 3rdparty.dax | wc -l)" -gt 1 ]; then
      fail "a lock of setup beside the DOS program's 3RDPARTY.DAX: $(ls "$TREE/LORD")"
    fi
    i=$((i + 1))
    [ "$i" -lt 200 ] || fail "the uninstall did not end"
    sleep 0.05
  done
  took=$(( ($(date +%s%N) - started) / 1000000 ))
  [ "$took" -ge 2500 ] || fail "the uninstall waited $took ms: the DOS program's lock was not seen"
  grep -qF 'Go-HOTK' "$TREE/LORD/3rdparty.dat" && fail "the entry stayed"
  keys x q y
  expect_eq "$(wait_exit 10)" 0 "uninstall past the DOS program's lock"
  expect_eq "$(find "$TREE/LORD" -name '*X' -o -name '*.$$$*' | wc -l)" 0 "locks or new files left in LORD"
}

IMG=$WORK/ext2.img
MNT=$WORK/ext2
if [ "$(id -u)" -ne 0 ] || ! command -v mkfs.ext2 > /dev/null || ! command -v losetup > /dev/null; then
  skipped "the whole-second file system: it needs root, mkfs.ext2 and a loop device"
else
  mkdir -p "$MNT"
  truncate -s 256M "$IMG"
  mkfs.ext2 -q -F -I 128 "$IMG" > /dev/null 2>&1
  if ! mount -o loop "$IMG" "$MNT" 2> "$WORK/mount.err"; then
    skipped "the whole-second file system: this runner may not mount a loop image ($(head -c 200 "$WORK/mount.err"))"
  else
    trap 'umount "$MNT" 2> /dev/null || umount -l "$MNT" 2> /dev/null || true; cleanup_tmux; rm -rf "$WORK"' EXIT
    in_one_second "the new list" new_list
    in_one_second "the DOS program's lock" dos_lock
  fi
fi
end_test liveness
