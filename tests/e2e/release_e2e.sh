#!/usr/bin/env bash
# The release as a sysop meets it: each archive in DIST (what
# scripts/release made) checked against SHA256SUMS, unpacked into the empty
# door directory of a sample board as the README says, and the programs
# from it run in a real terminal (tmux, 80 x 25): --version, then a first
# install. The arm64 programs run under qemu-aarch64 on another machine;
# without it their archive is checked but not run, and the test says so.
#
#   bash tests/e2e/release_e2e.sh DIST
#
# Not one of CTest's end-to-end tests (their names end in _test.sh):
# scripts/test runs it once scripts/release has made DIST.
. "$(dirname "$0")/lib.sh"
DIST=$BIN
root=$(cd "$(dirname "$0")/../.." && pwd)
version=$(kit_version)

[ -s "$DIST/SHA256SUMS" ] || fail "no SHA256SUMS in $DIST"
(cd "$DIST" && sha256sum --check --strict --quiet SHA256SUMS) || fail "the archives do not match SHA256SUMS"
sums=$(cd "$DIST" && ls -- *.tar.gz)
expect_eq "$(cut -d' ' -f3 "$DIST/SHA256SUMS")" "$sums" "the archives SHA256SUMS covers"

# What each archive holds: the programs, the README in both forms, the
# licence when the tree has one, and nothing else.
members="README.md
README.txt"
for licence in LICENSE LICENSE.txt LICENSE.md COPYING; do
  [ ! -f "$root/$licence" ] || members="$members
$licence"
done
members=$(printf '%s\nsetup\nupgrade\n' "$members" | LC_ALL=C sort)

places=""
ran=0
for machine in x86_64 arm64; do
  archive=$DIST/hotk-kit-$version-linux-$machine.tar.gz
  [ -f "$archive" ] || {
    echo "release e2e: no archive for $machine in $DIST, passed over"
    continue
  }
  expect_eq "$(tar -tzf "$archive")" "$members" "the files of the $machine archive, in order"
  tar -tvzf "$archive" | awk '$2 != "0/0" { bad = 1 } END { exit bad }' || fail "$machine: a file not of owner and group 0"
  expect_eq "$(tar -tvzf "$archive" | awk '{ print $4, $5 }' | sort -u | wc -l)" 1 "$machine: one time for every file"
  expect_eq "$(tar -tvzf "$archive" | awk '{ print $1, $6 }' | grep -E ' (setup|upgrade)$' | cut -c1-10 | sort -u)" \
    "-rwxr-xr-x" "$machine: the programs' modes"

  # Nothing in the programs of where the source and build trees stood, so
  # that the same sources give the same programs anywhere.
  ! tar -xzf "$archive" -O setup upgrade | grep -qaF "$root/" || fail "$machine: the programs name the tree $root"

  # The plain README: nothing of Markdown's marks left.
  tar -xzf "$archive" -O README.txt > "$WORK/README.txt"
  ! grep -nE '^```|\]\(|^#' "$WORK/README.txt" || fail "$machine: Markdown left in README.txt"
  grep -q '^Installing' "$WORK/README.txt" || fail "$machine: README.txt has no Installing"

  RUN=
  case $machine-$(uname -m) in
    x86_64-x86_64 | arm64-aarch64) ;;
    arm64-*)
      RUN=$(command -v qemu-aarch64) || {
        echo "release e2e: qemu-aarch64 not found (qemu-user): the arm64 programs are not run"
        continue
      }
      ;;
    *)
      echo "release e2e: the $machine programs cannot run on $(uname -m), passed over"
      continue
      ;;
  esac

  # --- a sample board, its door directory empty; the archive unpacked into it ---
  TREE=$WORK/$machine
  KIT=$TREE/DOORS/KORV
  mkdir -p "$KIT" "$TREE/LORD"
  printf 'Call C:\\DOORS\\XMAS\\XMAS.BAT /N*\r\n`2The Christmas Tree\r\n' > "$TREE/LORD/3rdparty.dat"
  printf '`2  The Daily Happenings....\r\n' > "$TREE/LORD/Lognow.txt"
  tar -xzf "$archive" -C "$KIT"
  expect_eq "$(cd "$KIT" && ls | LC_ALL=C sort)" "$members" "$machine: the door directory after unpacking"
  export DOS_DRIVE_C=$TREE

  for prog in setup upgrade; do
    start_in "$KIT" $RUN ./$prog --version
    expect_eq "$(wait_exit)" 0 "$machine: $prog --version"
    expect_eq "$(row 1)" "$prog (Hollow of the Korvane installation kit) $version" "$machine: $prog --version"
  done

  # --- a first install of game 1 ---
  start_in "$KIT" $RUN ./setup
  wait_for "Hit any key for the main menu."
  keys x
  wait_for "<-Do This First"
  # The colours of a terminal with 256 of them: its terminfo description
  # was read (a program that finds none draws with 8 colours and bold).
  tm capture-pane -p -e -t t | sed -n 3p | grep -qF $'\e[92m-=-=-=-= Installing' ||
    fail "$machine: not the colours of xterm-256color's description"
  keys 1 Enter
  wait_for "include Filename AND extension:  Set Me!"
  keys 'c:\comm' Enter 'c:\lord' Enter 'Joe Sysop' Enter
  wait_for "<-Do This First"
  keys 2 Enter
  wait_for "The Hollow of the Korvane installed."
  keys x q y
  wait_for "***SETUP COMPLETE***"
  expect_eq "$(wait_exit)" 0 "$machine: setup's exit code"
  expect_eq "$(head -n 1 "$TREE/LORD/3rdparty.dat")" 'Call C:\DOORS\KORV\Go-HOTK.BAT /N* /E 1'$'\r' "$machine: the launch line"
  grep -qF 'DAVIR' "$TREE/LORD/Lognow.txt" || fail "$machine: no news item"
  grep -qaF 'CD C:\LORD\' "$KIT/GO-HOTK.BAT" || fail "$machine: no GO-HOTK.BAT for C:\\LORD"

  # --- a failure names its place in the program, as the same sources do on every machine ---
  # Under a file size limit of 0, the lock of game 1's configuration cannot be made.
  start_in "$KIT" "sh -c 'ulimit -f 0; exec $RUN ./setup'"
  wait_for "Runtime error 101 at"
  expect_eq "$(wait_exit)" 101 "$machine: exit code over the file size limit"
  place=$(screen | grep -o 'Runtime error 101 at [0-9A-F]\{4\}:[0-9A-F]\{4\}\.')
  case $place in *" at FFFF:"*) fail "$machine: a place in no file of the program: $place" ;; esac
  places="$places$place
"
  ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || fail "no archive could be run"
expect_eq "$(printf '%s' "$places" | sort -u | wc -l)" 1 "the failure's place on each machine"
echo "release e2e: ok"
