#!/usr/bin/env bash
# setup and the terminal it runs in: the shell's modes back after every
# way out (signals, a file size limit), a stop and a continue, a terminal
# whose description asks for padding and has no colours, replies of the
# terminal among the keys, the runtime error line and "^C" on rows of
# their own.
. "$(dirname "$0")/lib.sh"

TREE=$WORK/bbs
KIT=$TREE/DOORS/KORV
mkdir -p "$KIT" "$TREE/LORD"
cp "$BIN/setup" "$KIT/"
printf 'Call C:\\DOORS\\XMAS\\XMAS.BAT /N*\r\n`2The Christmas Tree\r\n' > "$TREE/LORD/3rdparty.dat"
printf 'n1\r\nn2\r\nn3\r\nn4\r\nn5\r\n' > "$TREE/LORD/Lognow.txt"
export DOS_DRIVE_C=$TREE

ulimit -c 0  # signals that dump core leave no core in the tree

# modes_back WHAT [FILE]: the shell's line editing and echo are back.
modes_back() {
  grep -q ' icanon' "${2:-$WORK/stty}" && grep -q ' echo ' "${2:-$WORK/stty}" || fail "$1 left the terminal raw"
}
# pane_modes_raw WHAT: until the pane's terminal is in the program's modes.
pane_modes_raw() {
  local i=0
  until stty -a < "$PANE_TTY" | grep -q ' -icanon'; do
    i=$((i + 1))
    [ "$i" -gt 100 ] && fail "$1: the terminal is not in the program's modes"
    sleep 0.05
  done
}
# menu: past the first screen to the main menu.
menu() {
  wait_for "Hit any key for the main menu."
  keys x
  wait_for "<-Do This First"
}
# marker_on TEXT: until the selection marker stands on the menu row that
# holds TEXT.
marker_on() {
  local i=0
  until screen | grep -F "$1" | grep -qF "> ("; do
    i=$((i + 1))
    [ "$i" -gt 400 ] && fail "the marker is not on $1"
    sleep 0.05
  done
}

# --- signals that end the program: their exit code, the shell's modes ---
for sig in USR1:138 ALRM:142 XCPU:152; do
  start_in "$KIT" "sh -c 'echo \$\$ > $WORK/pid; exec $RUN ./setup'"
  menu
  kill -"${sig%:*}" "$(cat "$WORK/pid")"
  expect_eq "$(wait_exit)" "${sig#*:}" "exit code after SIG${sig%:*}"
  modes_back "SIG${sig%:*}"
done

# --- a file size limit: Go-HOTK.Bat, written at quit, fails with runtime error 101 ---
# The line stands in column 1 of a row of its own, not behind the blanked
# quit question in the menu's frame.
start_in "$KIT" "sh -c 'ulimit -f 0; exec $RUN ./setup'"
menu
keys q y
wait_for "Runtime error 101 at"
expect_eq "$(wait_exit)" 101 "exit code over the file size limit"
modes_back "the file size limit"
screen | grep -qx 'Runtime error 101 at [0-9A-F]\{4\}:[0-9A-F]\{4\}\.' || fail "the runtime error line is not a row of its own"

# --- Ctrl-C in the menu: "^C" in column 1 of a row of its own ---
start_in "$KIT" $RUN ./setup
menu
keys C-c
wait_for "^C"
expect_eq "$(wait_exit)" 255 "exit code after Ctrl-C"
screen | grep -q '^\^C' || fail "^C is not in column 1"

# --- stopped and continued: the shell's modes while stopped, keys at once after ---
# The program runs under a parent with job control that leaves the
# terminal's modes alone, in a process group of its own in the foreground.
cat > "$WORK/job.py" <<'PY'
import os, signal, sys
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(0, os.getpid())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    open(sys.argv[1], "w").write(str(os.getpid()))
    os.execv(sys.argv[2], sys.argv[2:])
while True:
    _, status = os.waitpid(pid, os.WUNTRACED)
    if os.WIFEXITED(status): sys.exit(os.WEXITSTATUS(status))
    if os.WIFSIGNALED(status): sys.exit(128 + os.WTERMSIG(status))
PY
start_in "$KIT" python3 "$WORK/job.py" "$WORK/pid" $RUN ./setup
menu
pid=$(cat "$WORK/pid")
PANE_TTY=$(tm display -p -t t '#{pane_tty}')
kill -TSTP "$pid"
i=0
until grep -q '^State:.*stopped' "/proc/$pid/status"; do
  i=$((i + 1)); [ "$i" -lt 100 ] || fail "SIGTSTP did not stop the program"; sleep 0.05
done
stty -a < "$PANE_TTY" > "$WORK/now"
modes_back "a stop" "$WORK/now"
printf '\033[H\033[2Jthe shell was here' > "$PANE_TTY"
wait_for "the shell was here"
kill -CONT "$pid"
wait_for "Setup Options"
pane_modes_raw "after SIGCONT"
keys Down
marker_on "Install Hollow"
# SIGSTOP cannot be caught; the shell's modes set meanwhile are undone after it.
kill -STOP "$pid"
stty sane < "$PANE_TTY"
printf '\033[H\033[2Jthe shell was here' > "$PANE_TTY"
wait_for "the shell was here"
kill -CONT "$pid"
wait_for "Setup Options"
pane_modes_raw "after SIGSTOP and SIGCONT"
keys Down
marker_on "UnInstall Hollow"
keys q y
expect_eq "$(wait_exit)" 0 "exit code after the stops"
modes_back "the end after the stops"

# --- a terminal whose description asks for padding (and has no colours): none of it on the screen ---
start_in "$KIT" env TERM=vt100 $RUN ./setup
menu
screen | grep -qF '$<' && fail "padding written as text on a VT100"
expect_eq "$(row 7)" "║           > (1)  Setup Options  <-Do This First                              ║" "the menu on a VT100"
# No colours on a VT100: the light-green texts stand out in bold, the white ones stay plain.
shown=$(tm capture-pane -p -e -t t)
echo "$shown" | sed -n 3p | grep -qF $'\e[1m-=-=-=-= Installing' || fail "the title is not bold on a VT100"
echo "$shown" | sed -n 5p | grep -qF "║             Use "$'\e[1m'"'G' " || fail "'G' is not bold, or 'Use' not plain, on a VT100"
echo "$shown" | sed -n 7p | grep -qF $'\e[1m<-Do This First' || fail "the hint is not bold on a VT100"
keys Down
wait_for "<-Recomended"
marker_on "Install Hollow"
keys q y
expect_eq "$(wait_exit)" 0 "exit code on a VT100"

# --- the terminal's replies among the keys reach no field ---
# raw BYTES: sent to the program as the terminal sends them.
raw() { tm send-keys -t t -H $(printf '%s' "$1" | od -An -tx1); }
start_in "$KIT" $RUN ./setup
menu
keys 1 Enter
wait_for "include Filename AND extension:  Set Me!"
keys -l 'c:\'
raw $'\e[?64;1;2;6;9;15;16;17;18;21;22;28c'         # its attributes
raw $'\e]11;rgb:0000/0000/0000\a'                    # its background colour, ended by BEL
raw $'\e]11;rgb:0000/0000/0000\e\\'                 # ...and by ST
raw $'\eP1$r0m\e\\'                                 # a setting
keys comm Enter
wait_for "C:\\COMM\\GSZ.EXE"
screen | grep -qF "extension:  C:\\COMM\\GSZ.EXE" || fail "the replies reached the field"

echo "terminal e2e: ok"
