#!/usr/bin/env bash
# The drives LORD sees, read from DOSBox's own configuration: with nothing
# but DOSBOX_CONF set, an install through setup's menu lands in the LORD
# directory under the configuration's C:, and DOSBox itself, started
# headless with the same configuration (when it runs here), reads the new
# line from C:\LORD\3RDPARTY.DAT. DOSBox's own configuration in the home
# directory is read without DOSBOX_CONF, DOS_DRIVE_C winning for C: alone;
# with none, setup's first screen says that C: is the host's /, and Ctrl-C
# there writes nothing. Takes the directory that holds the built programs.
set -eu
. "$(dirname "$0")/lib.sh"

DRIVE_C=$HOME/dosbox/c
KIT=$DRIVE_C/DOORS/KORV
mkdir -p "$KIT" "$DRIVE_C/LORD" "$HOME/dosbox/d e"
cp "$BIN/setup" "$KIT/"
printf 'Call C:\\DOORS\\XMAS\\XMAS.BAT /N*\r\n`2The Christmas Tree\r\n' > "$DRIVE_C/LORD/3rdparty.dat"
printf 'n1\r\nn2\r\nn3\r\nn4\r\nn5\r\n' > "$DRIVE_C/LORD/Lognow.txt"
# A configuration as a sysop keeps it: CR LF line ends, ~ for the home, a
# quoted path with a blank, a disk image the kit cannot look into.
CONF=$WORK/lord.conf
printf '[sdl]\r\nfullscreen=false\r\n\r\n[autoexec]\r\n# the BBS\r\n@mount c ~/dosbox/c\r\nMOUNT d "~/dosbox/d e" -t dir\r\nimgmount e ~/cd.iso -t iso\r\n' > "$CONF"
unset DOS_DRIVE_C
export DOSBOX_CONF=$CONF

# status: setup --status without a terminal; its lines joined by spaces
# land in $WORK/status.
status() {
  (cd "$KIT" && timeout 10 ./setup --status < /dev/null > "$WORK/out" 2> "$WORK/err") || fail "setup --status: $(cat "$WORK/err")"
  [ "$(wc -L < "$WORK/out")" -le 80 ] || fail "setup --status: a line wider than 80 columns"
  sed 's/^ *//' "$WORK/out" | tr '\n' ' ' > "$WORK/status"
}
says() { grep -qF -- "$1" "$WORK/status" || fail "no [$1] in: $(cat "$WORK/out")"; }

# --- the report tells each drive and the line it came from ---
status
says "C: $DRIVE_C ($CONF, line 6)"
says "D: $HOME/dosbox/d e ($CONF, line 7)"
says "$CONF, line 8: imgmount mounts a disk image on E:, which the kit cannot look into; E: is not mapped."
# A relative path is told as the disk image is: its line, why, the drive.
cp "$CONF" "$WORK/relative.conf"
printf 'mount f dosbox/f\r\n' >> "$WORK/relative.conf"
DOSBOX_CONF=$WORK/relative.conf status
says "$WORK/relative.conf, line 9: a relative path: what it names depends on the directory DOSBox is started from; write the path in full; F: is not mapped."

# --- an install through the menu, with nothing but DOSBOX_CONF ---
start_in "$KIT" ./setup
wait_for "Hit any key for the main menu."
expect_eq "$(row 25)" "" "the bottom row, with the drives of DOSBox's configuration"
keys x
wait_for "<-Do This First"
keys 1 Enter
wait_for "include Filename AND extension:"
keys Enter 'c:\lord' Enter 'Joe Sysop' Enter
wait_for "<-Do This First"
keys 2 Enter
wait_for "The Hollow of the Korvane installed."
keys x q y
wait_for "***SETUP COMPLETE***"
expect_eq "$(wait_exit)" 0 "exit code"
printf 'Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E 1\r\n' > "$WORK/line"
head -c "$(wc -c < "$WORK/line")" "$DRIVE_C/LORD/3rdparty.dat" | cmp -s - "$WORK/line" ||
  fail "the launch line is not the first of $DRIVE_C/LORD/3rdparty.dat: $(head -1 "$DRIVE_C/LORD/3rdparty.dat")"
# What setup made where nothing stood has the name DOS stores.
[ -f "$KIT/KORV1/KORVANE.CFG" ] || fail "no KORV1/KORVANE.CFG in $KIT: $(ls -R "$KIT")"
[ -f "$KIT/GO-HOTK.BAT" ] || fail "no GO-HOTK.BAT in $KIT: $(ls "$KIT")"
grep -qF 'CD C:\DOORS\KORV\' "$KIT/GO-HOTK.BAT" || fail "GO-HOTK.BAT does not change to C:\\DOORS\\KORV\\"
grep -qF 'CD C:\LORD\' "$KIT/GO-HOTK.BAT" || fail "GO-HOTK.BAT does not change back to C:\\LORD\\"

# --- what DOSBox sees with the same configuration ---
dosbox_run() {
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox "$@" > "$WORK/dosbox.log" 2>&1
}
if ! command -v dosbox > /dev/null; then
  skipped "what DOSBox sees: dosbox is not installed (apt-get install dosbox)"
else
  mkdir -p "$WORK/probe"
  : > "$WORK/empty.conf"
  if ! dosbox_run -conf "$WORK/empty.conf" -c "mount y $WORK/probe" -c 'echo ok > y:\OK.TXT' -c exit ||
    [ ! -f "$WORK/probe/OK.TXT" ]; then
    skipped "what DOSBox sees: dosbox does not run headless here: $(tail -1 "$WORK/dosbox.log")"
  else
    dosbox_run -conf "$CONF" -c 'type C:\LORD\3RDPARTY.DAT > C:\SEEN.TXT' -c 'dir C:\DOORS\KORV > C:\DIR.TXT' -c exit ||
      fail "dosbox with $CONF: $(tail -3 "$WORK/dosbox.log")"
    [ -f "$DRIVE_C/SEEN.TXT" ] || fail "DOSBox wrote no C:\\SEEN.TXT into $DRIVE_C: $(tail -3 "$WORK/dosbox.log")"
    head -c "$(wc -c < "$WORK/line")" "$DRIVE_C/SEEN.TXT" | cmp -s - "$WORK/line" ||
      fail "DOSBox reads another first line in C:\\LORD\\3RDPARTY.DAT: $(head -1 "$DRIVE_C/SEEN.TXT")"
    grep -q '^GO-HOTK  *BAT' "$DRIVE_C/DIR.TXT" || fail "DOSBox sees no GO-HOTK.BAT in C:\\DOORS\\KORV: $(cat "$DRIVE_C/DIR.TXT")"
    rm -f "$DRIVE_C/SEEN.TXT" "$DRIVE_C/DIR.TXT"
  fi
fi

# --- DOSBox's own configuration, where DOSBox keeps it ---
unset DOSBOX_CONF
OWN=$HOME/.dosbox/dosbox-0.74-3.conf
STAGING=$HOME/.config/dosbox/dosbox-staging.conf
mkdir -p "$(dirname "$OWN")" "$(dirname "$STAGING")"
cp "$CONF" "$OWN"
status
says "C: $DRIVE_C ($OWN, line 6)"
says "(DOSBox's own; DOSBOX_CONF is not set)"
# DOS_DRIVE_C wins for C: alone: the configuration's D: stays.
export DOS_DRIVE_C=$DRIVE_C
status
says "Drives: C: $DRIVE_C (DOS_DRIVE_C) D: $HOME/dosbox/d e ($OWN, line 7)"
says "DOS_DRIVE_C is set and wins over $OWN, line 6, which mounts $DRIVE_C."
unset DOS_DRIVE_C
# DOSBOX_CONF names another: DOSBox's own is told as not read.
DOSBOX_CONF=$CONF status
says "C: $DRIVE_C ($CONF, line 6)"
says "DOSBox's own configuration $OWN is not read: DOSBOX_CONF names $CONF."
mv "$OWN" "$STAGING"
status
says "C: $DRIVE_C ($STAGING, line 6)"
cp "$STAGING" "$OWN"
status
says "C: / (the default: nothing names drive C:)"
says "DOSBox's own configuration is in two places, $OWN and $STAGING: the kit reads neither."
DOS_DRIVE_C=$DRIVE_C status
says "Drives: C: $DRIVE_C (DOS_DRIVE_C) DOSBox's own configuration is in two places, $OWN and $STAGING: the kit reads neither."
rm "$OWN" "$STAGING"
rc=0
(cd "$KIT" && DOSBOX_CONF=$WORK/none.conf ./setup --status < /dev/null > /dev/null 2> "$WORK/err") || rc=$?
expect_eq "$rc" 1 "setup with a DOSBOX_CONF that does not exist"
tr '\n' ' ' < "$WORK/err" | grep -qF "DOSBOX_CONF is $WORK/none.conf, which does not exist" ||
  fail "no word of the missing configuration: $(cat "$WORK/err")"
unset DOSBOX_CONF

# --- nothing names the drives: the first screen says so, Ctrl-C writes nothing ---
before=$(cd "$DRIVE_C" && find . -type f -exec md5sum {} + | sort)
start_in "$KIT" ./setup
wait_for "<-Do This First"
expect_eq "$(row 25)" "C: is the host's /: DOSBOX_CONF and DOS_DRIVE_C are not set. Ctrl-C ends setup." "the bottom row"
keys C-c
expect_eq "$(wait_exit)" 255 "exit code after Ctrl-C"
expect_eq "$(cd "$DRIVE_C" && find . -type f -exec md5sum {} + | sort)" "$before" "the files after Ctrl-C"
end_test dosbox
