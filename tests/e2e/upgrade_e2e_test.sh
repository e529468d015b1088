#!/usr/bin/env bash
# upgrade as a sysop runs it: in a real terminal (tmux, 80 x 25) on a BBS
# tree left by version 1.0, every file compared byte for byte afterwards;
# the old files in the backup, and the line its last screen gives putting
# the board back as it was. Takes the directory that holds the built
# programs.
set -eu
. "$(dirname "$0")/lib.sh"

# run_from DIR TREE: starts the tree's upgrade from DIR, drive C: being TREE.
run_from() { start_in "$1" "DOS_DRIVE_C='$2'" $RUN "'$2/DOORS/KORV/upgrade'"; }

# --- the 1.0 tree and the files that version 1.5 expects after it ---
python3 - "$WORK" <<'PY'
import os, sys

work = sys.argv[1]

def field(text, cap, fill=b"\0"):
    chars = text[:cap]
    return bytes([len(text) & 255]) + chars + fill * (cap - len(chars))

def old_cfg(lord, sysop, seed):
    return field(lord, 255, b"\xaa") + field(sysop, 255, b"\xbb") + bytes((seed + 7 * i) & 255 for i in range(265))

def new_cfg(old):
    return old + field(b"Set Me!", 255)

def seq(first, n):
    return bytes((first + i) & 255 for i in range(n))

def old_player(name, small, text, seed):
    r = field(name, 50, b"\xcc") + seq(seed + 1, 6) + seq(seed + 10, 4) + bytes([small])
    r += seq(seed + 20, 4) + seq(seed + 30, 2) + bytes([(seed + 40) & 255]) + field(text, 255, b"\xdd")
    assert len(r) == 325
    return r

def new_player(name, small, text, seed):
    r = field(name[:50], 50) + seq(seed + 1, 6) + seq(seed + 10, 4) + bytes([small, 0])
    r += seq(seed + 20, 4) + seq(seed + 30, 2) + bytes([(seed + 40) & 255]) + field(text, 255) + b"\0"
    assert len(r) == 327
    return r

# One player written out byte for byte in both layouts, each field where
# the two layouts place it; the builders above must give the same bytes.
OLD_RECORD = bytes.fromhex(
    # 0: a name of 60 characters by its length byte; the field holds 50
    "3c 45 45 45 45 45 45 45 45 45 45 45 45 45 45 45 "
    "45 45 45 45 45 45 45 45 45 45 45 45 45 45 45 45 "
    "45 45 45 45 45 45 45 45 45 45 45 45 45 45 45 45 "
    "45 45 45 "
    # 51 to 56: six 8-bit values
    "c9 ca cb cc cd ce "
    # 57: a 32-bit value
    "d2 d3 d4 d5 "
    # 61: the 8-bit value that 1.5 widens, 255
    "ff "
    # 62: a 32-bit value
    "dc dd de df "
    # 66: a 16-bit value
    "e6 e7 "
    # 68: an 8-bit value
    "f0 "
    # 69: a text of 4 characters, then 251 bytes of junk
    "04 74 61 6c 65 dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
)
NEW_RECORD = bytes.fromhex(
    # 0: the name cut to 50 characters, with its length byte 50
    "32 45 45 45 45 45 45 45 45 45 45 45 45 45 45 45 "
    "45 45 45 45 45 45 45 45 45 45 45 45 45 45 45 45 "
    "45 45 45 45 45 45 45 45 45 45 45 45 45 45 45 45 "
    "45 45 45 "
    # 51 to 56: the six 8-bit values, each in its place
    "c9 ca cb cc cd ce "
    # 57: the 32-bit value
    "d2 d3 d4 d5 "
    # 61: 255 as a 16-bit value, little-endian
    "ff 00 "
    # 63: the 32-bit value of 62
    "dc dd de df "
    # 67: the 16-bit value of 66
    "e6 e7 "
    # 69: the 8-bit value of 68
    "f0 "
    # 70: the text, zeros behind it
    "04 74 61 6c 65 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    # 326: the byte new in 1.5
    "00 "
)
SPELLED_OUT = (b"E" * 60, 255, b"tale", 200)
assert old_player(*SPELLED_OUT) == OLD_RECORD and new_player(*SPELLED_OUT) == NEW_RECORD

def old_line(n):
    return b"C:\\DOORS\\KORV\\Korvane /N* /E %d" % n

def new_line(n):
    return b"Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E %d" % n

title = b"`8The H`7ollo`%w of t`7he Ko`8rvane"
others = b"Call C:\\DOORS\\XMAS\\XMAS.BAT /N*"
long_line = b"L" * 300
cfg0 = old_cfg(b"C:\\LORD", b"ZERO SYSOP", 1)
cfg1 = old_cfg(b"C:\\LORD\\", b"ONE SYSOP", 2)
cfg12 = old_cfg(b"C:\\LORD2", b"TWELVE", 3)
decoy = old_cfg(b"C:\\LORD", b"NOT OURS", 4)
p = [(b"Ann", 200, b"a long tale", 5), (b"B" * 60, 0, b"", 50), (b"Cid", 255, b"T" * 255, 90)]

tree = {
    "LORD/3rdparty.dat": others + b"\r\n" + old_line(0) + b"\r\n" + title + b"\n" + old_line(12) + b"\r\n"
        + long_line + b"\r\n" + old_line(1) + b"\r" + title,
    "LORD2/3rdparty.dat": old_line(12) + b"\r\n" + title + b"\r\n\x1ajunk",
    "DOORS/KORV/Korv0/Korvane.Cfg": cfg0,
    "DOORS/KORV/Korv0/Players.Krv": old_player(*p[0]) + old_player(*p[1]),
    "DOORS/KORV/Korv1/Korvane.Cfg": cfg1,
    "DOORS/KORV/Korv12/Korvane.Cfg": cfg12,
    "DOORS/KORV/Korv12/Players.Krv": old_player(*p[2]) + OLD_RECORD,
    "DOORS/KORV/Korv12/Player.Krv": b"an older 1.5 file",
    "DOORS/KORV/Korv200/PLAYERS.KRV": b"",
    "OTHER/Korv5/Korvane.Cfg": decoy,
}
expected = {
    "LORD/3rdparty.dat": others + b"\r\n" + new_line(0) + b"\r\n" + title + b"\r\n" + old_line(12) + b"\r\n"
        + long_line + b"\r\n" + new_line(1) + b"\r\n" + title + b"\r\n",
    "LORD2/3rdparty.dat": new_line(12) + b"\r\n" + title + b"\r\n",
    "DOORS/KORV/Korv0/Korvane.Cfg": new_cfg(cfg0),
    # A 1.5 player file made where none stood has the name DOS stores;
    # the older one of game 12 keeps its own.
    "DOORS/KORV/Korv0/PLAYER.KRV": new_player(*p[0]) + new_player(*p[1]),
    "DOORS/KORV/Korv1/Korvane.Cfg": new_cfg(cfg1),
    "DOORS/KORV/Korv12/Korvane.Cfg": new_cfg(cfg12),
    "DOORS/KORV/Korv12/Player.Krv": new_player(*p[2]) + NEW_RECORD,
    "DOORS/KORV/Korv200/PLAYER.KRV": b"",
    "OTHER/Korv5/Korvane.Cfg": decoy,
}
for name, files in (("tree", tree), ("expected", expected)):
    for rel, data in files.items():
        path = os.path.join(work, name, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
PY

# fresh_tree NAME: a copy of the 1.0 tree with the program in its place.
fresh_tree() {
  cp -R "$WORK/tree" "$WORK/$1"
  cp "$BIN/upgrade" "$WORK/$1/DOORS/KORV/"
  echo "$WORK/$1"
}

BACKUP=DOORS/KORV/HOTK10.BAK

# same_files TREE REFERENCE: the same files, byte for byte, beside the
# program and its backup.
same_files() {
  local got want
  got=$(cd "$1" && find . -type f ! -path ./DOORS/KORV/upgrade ! -path "./$BACKUP/*" | sort)
  want=$(cd "$2" && find . -type f | sort)
  expect_eq "$got" "$want" "the files of $1"
  for f in $want; do
    cmp "$1/$f" "$2/$f" || fail "$f differs"
  done
}

QUESTION="  Do you wish to update your files now?  [Y/N]"

# identities TREE: each file of the tree with its inode, for the files that
# upgrade changes or removes.
identities() {
  (cd "$1" && for f in LORD/3rdparty.dat LORD2/3rdparty.dat DOORS/KORV/Korv*/*; do stat -c '%i %n' "$f"; done)
}

# kept_as_they_were TREE RUN: every file of the 1.0 tree that upgrade
# changed or removed stands in the backup's directory RUN at its DOS path,
# byte for byte, as the very file it was (the same inode: kept by a link,
# not copied); what it left alone is not there.
kept_as_they_were() {
  local f kept=0
  for f in $(cd "$WORK/tree" && find . -type f | sort); do
    f=${f#./}
    if [ -f "$WORK/expected/$f" ] && cmp -s "$WORK/tree/$f" "$WORK/expected/$f"; then
      [ ! -e "$1/$BACKUP/$2/C/$f" ] || fail "$f, left as it was, is in the backup"
      continue
    fi
    cmp "$WORK/tree/$f" "$1/$BACKUP/$2/C/$f" || fail "$f is not in the backup as it was"
    kept=$((kept + 1))
  done
  expect_eq "$kept" 9 "the files kept"
}

# --- accepted, from the program's own directory and from another one ---
for from in DOORS/KORV OTHER; do
  T=$(fresh_tree "run-${from%%/*}")
  before=$(identities "$T")
  run_from "$T/$from" "$T"
  wait_for "$QUESTION"
  expect_eq "$(row 2)" "  This program is going to attempt to update your HOTK 1.0+ files" "row 2"
  expect_eq "$(row 4)" "  in case this program goes haywire." "row 4"
  # A key other than Y or N answers nothing: were x taken for N, this run
  # would end declined (and were it Y, the declined run below would not).
  keys x y
  wait_for "All done!"
  expect_eq "$(row 3)" "  Updating files now...  ▒" "the last progress character"
  expect_eq "$(row 4)" "All done!" "row 4"
  expect_eq "$(row 6)" "LORD now calls Go-HOTK.Bat: run setup, set each game's Zmodem path and quit." "what next"
  expect_eq "$(row 7)" 'The old files are in C:\DOORS\KORV\HOTK10.BAK\1. To put them back:' "where the old files are"
  expect_eq "$(row 8)" "sh $T/$BACKUP/1/RESTORE.SH" "the line that puts them back"
  restore=$(row 8)
  expect_eq "$(wait_exit)" "0" "exit code, started from $from"
  same_files "$T" "$WORK/expected"
  kept_as_they_were "$T" 1
  while read -r inode name; do
    kept=$(stat -c %i "$T/$BACKUP/1/C/$name")
    expect_eq "$kept" "$inode" "the inode of the kept $name"
  done <<< "$before"
done

# --- a run on the converted board finds nothing to do, and keeps nothing ---
run_from "$T/DOORS/KORV" "$T"
wait_for "$QUESTION"
keys y
wait_for "All done!"
expect_eq "$(wait_exit)" "0" "exit code of the run with nothing to do"
screen | grep -qF "The old files" && fail "a run that changed nothing told of a backup"
[ ! -e "$T/$BACKUP/2" ] || fail "a run that changed nothing made a directory in the backup"

# --- the line of the last screen puts the board back as upgrade found it ---
# Typed from elsewhere, as the screen gives it: every file of the 1.0 tree
# back, byte for byte, with its permissions; what is left besides is the
# backup and the 1.5 player files upgrade made where none stood.
chmod 640 "$T/$BACKUP/1/C/DOORS/KORV/Korv0/Korvane.Cfg"
(cd "$WORK" && eval "$restore") > "$WORK/restored" || fail "the restore failed: $(cat "$WORK/restored")"
grep -qF "Put back the files kept in $T/$BACKUP/1." "$WORK/restored" || fail "the restore said: $(cat "$WORK/restored")"
expect_eq "$(stat -c %a "$T/DOORS/KORV/Korv0/Korvane.Cfg")" "640" "the permissions put back"
got=$(cd "$T" && find . -type f ! -path ./DOORS/KORV/upgrade ! -path "./$BACKUP/*" | sort)
want=$( (cd "$WORK/tree" && find . -type f; echo ./DOORS/KORV/Korv0/PLAYER.KRV; echo ./DOORS/KORV/Korv200/PLAYER.KRV) | sort)
expect_eq "$got" "$want" "the files after the restore"
for f in $(cd "$WORK/tree" && find . -type f); do
  cmp "$WORK/tree/$f" "$T/$f" || fail "$f is not back as it was"
done

# --- a second upgrade of the board put back keeps its files in a directory of its own ---
kept_before=$(cd "$T/$BACKUP/1" && find . -type f -exec md5sum {} + | sort)
run_from "$T/DOORS/KORV" "$T"
wait_for "$QUESTION"
keys y
wait_for "All done!"
expect_eq "$(row 7)" 'The old files are in C:\DOORS\KORV\HOTK10.BAK\2. To put them back:' "the second run's backup"
expect_eq "$(wait_exit)" "0" "exit code of the second upgrade"
expect_eq "$(cd "$T/$BACKUP/1" && find . -type f -exec md5sum {} + | sort)" "$kept_before" "the first run's backup"
kept_as_they_were "$T" 2

# --- declined: nothing changes ---
T=$(fresh_tree run-declined)
run_from "$T/DOORS/KORV" "$T"
wait_for "$QUESTION"
keys x N
wait_for "Please run this progam again"
expect_eq "$(row 6)" "$QUESTION" "the question after a key other than Y or N, then N"
expect_eq "$(row 7)" "  Please run this progam again before running HOTK 1.5" "row 7"
expect_eq "$(wait_exit)" "0" "exit code when declined"
same_files "$T" "$WORK/tree"

# --- LORD on another drive, whose host directory has a blank in its name:
# the old files of both drives kept under their letters, and the line the
# last screen gives, quoted for the shell, puts both back ---
T=$(fresh_tree run-drives)
D="$WORK/drive d"
mkdir -p "$D/LORD"
mv "$T/LORD2/3rdparty.dat" "$D/LORD/"
rmdir "$T/LORD2"
python3 - "$T/DOORS/KORV/Korv12/Korvane.Cfg" <<'PY'
import sys
path = sys.argv[1]
record = bytearray(open(path, "rb").read())
record[0:9] = bytes([8]) + b"D:\\LORD\\"  # the same length: "C:\LORD2" becomes "D:\LORD\"
open(path, "wb").write(bytes(record))
PY
cp -R "$T" "$WORK/drives-before"
cp -R "$D" "$WORK/drive-d-before"
start_in "$T/DOORS/KORV" "DOS_DRIVE_C='$T' DOS_DRIVE_D='$D'" $RUN ./upgrade
wait_for "$QUESTION"
keys y
wait_for "All done!"
restore=$(row 8)
expect_eq "$restore" "sh $T/$BACKUP/1/RESTORE.SH" "the line that puts the files of both drives back"
expect_eq "$(wait_exit)" "0" "exit code with LORD on drive D:"
cmp "$WORK/drive-d-before/LORD/3rdparty.dat" "$T/$BACKUP/1/D/LORD/3rdparty.dat" || fail "D:'s list is not kept under D"
cmp -s "$WORK/drive-d-before/LORD/3rdparty.dat" "$D/LORD/3rdparty.dat" && fail "D:'s list was not converted"
(cd "$WORK" && eval "$restore") > "$WORK/restored" || fail "the restore failed: $(cat "$WORK/restored")"
for f in $(cd "$WORK/drives-before" && find . -type f ! -path ./DOORS/KORV/upgrade); do
  cmp "$WORK/drives-before/$f" "$T/$f" || fail "C: $f is not back as it was"
done
cmp "$WORK/drive-d-before/LORD/3rdparty.dat" "$D/LORD/3rdparty.dat" || fail "D:'s list is not back as it was"

# --- a 1.0 line in other capitals: the line to type stands whole on a line of its own ---
T=$(fresh_tree run-capitals)
mkdir "$T/DOORS/KORV/Korv3"
cp "$T/DOORS/KORV/Korv0/Korvane.Cfg" "$T/DOORS/KORV/Korv3/"
{ printf 'c:\\doors\\korv\\korvane /n* /e 3\r\n`2Game 3\r\n'; cat "$T/LORD/3rdparty.dat"; } > "$WORK/list"
mv "$WORK/list" "$T/LORD/3rdparty.dat"
start_in "$T/DOORS/KORV" "DOS_DRIVE_C='$T'" $RUN ./upgrade --dry-run
expect_eq "$(wait_exit)" "0" "the dry run's exit code"
said=$(tm capture-pane -p -J -S -200 -t t)
echo "$said" | grep -qF "change it by hand to the line below." || fail "no word of the line to type: $said"
echo "$said" | grep -qxF 'Call C:\DOORS\KORV\Go-HOTK.BAT /N* /E 3' || fail "the line to type is not whole on a line of its own: $said"
# The run leaves that line, and says so after "All done!".
run_from "$T/DOORS/KORV" "$T"
wait_for "$QUESTION"
keys y
wait_for "All done!"
expect_eq "$(row 6)" "LORD now calls Go-HOTK.Bat: run setup, set each game's Zmodem path and quit." "what next"
expect_eq "$(row 7)" 'Left to edit by hand: 1 line of 1.0 in other capitals, in C:\LORD\3rdparty.dat.' "the lines left"
expect_eq "$(wait_exit)" "0" "exit code with a line in other capitals"
head -1 "$T/LORD/3rdparty.dat" | grep -qxF "$(printf 'c:\\doors\\korv\\korvane /n* /e 3\r')" || fail "the line in other capitals was changed"

echo "upgrade e2e: all passed"
