#!/usr/bin/env bash
# Root runs the kit on a board that belongs to the BBS's own user, and that
# user plays foul: links of its own at the names root works through. Root
# follows no link of another user, so nothing of root's is written through
# such a link and nothing only root may read lands where the user reads it.
. "$(dirname "$0")/lib.sh"

if [ "$(id -u)" -ne 0 ] || ! command -v setpriv > /dev/null; then
  skipped "root on a board of another user: this needs root and setpriv"
  end_test root_board
  exit 77
fi

BBS_UID=4242  # the board's user: a number with no name needs no account
as_user() { setpriv --reuid=$BBS_UID --regid=$BBS_UID --clear-groups "$@"; }

TREE=$WORK/bbs
KIT=$TREE/DOORS/KORV
ROOTS=$WORK/roots  # root's own, outside the board
board() {
  rm -rf "$TREE" "$ROOTS"
  mkdir -p "$KIT" "$TREE/LORD" "$ROOTS/dir"
  cp "$BIN/setup" "$BIN/upgrade" "$KIT/"
  printf 'Call C:\\OTHER\\GO.BAT\r\n`2Other\r\n' > "$TREE/LORD/3rdparty.dat"
  printf 'n1\r\nn2\r\nn3\r\nn4\r\n' > "$TREE/LORD/Lognow.txt"
  printf 'ROOT ONLY SECRET\r\n' > "$ROOTS/secret"
  chmod 600 "$ROOTS/secret"
  chown -R $BBS_UID:$BBS_UID "$TREE"
  chmod 755 "$WORK"
}
export DOS_DRIVE_C=$TREE
# secret_leaked: a file of the board that holds root's secret.
secret_leaked() { grep -rlF "ROOT ONLY SECRET" "$TREE" 2> /dev/null || true; }

# --- a game's directory swapped for the user's link to root's directory,
# the moment after root made it ---
board
start_in "$KIT" ./setup
wait_for "Hit any key for the main menu."
keys x
wait_for "<-Do This First"
keys G
wait_for "Current Game: 1"
keys + Enter
wait_for "Current Game Number: 2"
game2=$(find "$KIT" -maxdepth 1 -iname korv2)
[ -d "$game2" ] || fail "the directory of game 2 was not made"
as_user mv "$game2" "$KIT/moved"
as_user ln -s "$ROOTS/dir" "$game2"
keys 1 Enter Enter Enter Enter
wait_for "Runtime error 005"
wait_for "the user $BBS_UID"
expect_eq "$(wait_exit 15)" 5 "setup's exit code at the user's link"
expect_eq "$(ls -A "$ROOTS/dir")" "" "what root wrote into its own directory through the link"

# --- LORD's news is the user's link to a file only root may read ---
board
as_user ln -sf "$ROOTS/secret" "$TREE/LORD/Lognow.txt"
start_in "$KIT" ./setup
wait_for "Hit any key for the main menu."
keys x
wait_for "<-Do This First"
keys 1 Enter
wait_for "include Filename AND extension:"
keys Enter Enter Enter
wait_gone "include Filename AND extension:"
wait_for "<-Do This First"
keys 2 Enter
wait_for "Runtime error 005"
wait_for "the user $BBS_UID"
expect_eq "$(wait_exit 15)" 5 "setup's exit code at the news' link"
expect_eq "$(secret_leaked)" "" "root's secret on the board"
expect_eq "$(stat -c '%a %u' "$ROOTS/secret")" "600 0" "root's file"
[ -L "$TREE/LORD/Lognow.txt" ] || fail "the user's link was replaced"

# --- a 1.0 player file that is the user's link to a file only root reads ---
board
game=$KIT/Korv1
mkdir -p "$game"
python3 - "$game/Korvane.Cfg" <<'PY'
import sys
record = bytearray(777)
lord = b"C:\\LORD"
record[0] = len(lord)
record[1:1 + len(lord)] = lord
open(sys.argv[1], "wb").write(record)
PY
chown -R $BBS_UID:$BBS_UID "$game"
as_user ln -s "$ROOTS/secret" "$game/Players.Krv"
start_in "$KIT" ./upgrade
wait_for "[Y/N]"
keys y
wait_for "Runtime error 005"
expect_eq "$(wait_exit 15)" 5 "upgrade's exit code at the user's link"
expect_eq "$(secret_leaked)" "" "root's secret on the board after upgrade"
[ -L "$game/Players.Krv" ] || fail "the user's link was replaced"

end_test root_board
