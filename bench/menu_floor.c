/* The floor of the start measure: setup's first menu sent by the least a
 * program can be, a statically linked C program that takes the keys one by
 * one, writes fixed ANSI sequences (no terminfo, no curses, no files, no
 * signals) in one write and ends at the first key. What it takes is what starting a program and
 * getting a screen through the pseudo-terminal cost on the machine: no
 * program that draws the menu starts sooner.
 *
 * Built with FLOOR_WITH_LOCK (menu_floor_locked), it first reads the game's
 * configuration under its lock with the file calls setup makes for it
 * (bench/pty_bench starts it in setup's program directory): the lock file
 * made whole under a name of its own, held and linked into place, the
 * record read, the lock given back. What it takes beyond the floor is what
 * the file system charges for the one step before the menu that setup may
 * not leave out or move. Built also with FLOOR_WITH_TERMINFO
 * (menu_floor_terminfo), it reads the terminal's terminfo entry with the
 * library setup uses, as setup does before it draws. */
#define _GNU_SOURCE
#include <stdio.h>
#include <termios.h>
#include <unistd.h>
#ifdef FLOOR_WITH_LOCK
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#endif
#ifdef FLOOR_WITH_TERMINFO
#include <curses.h>
#include <term.h>
#endif

#include "menu_texts.h" /* written from setup/menu_texts.h */

static char out[4096];
static size_t used;

static void put(const char *text) {
  while (*text != '\0' && used < sizeof out) out[used++] = *text++;
}

/* Positions are (column, row), 1-based, as on the DOS screen. */
static void at(int x, int y, const char *text) {
  char move[16];
  snprintf(move, sizeof move, "\033[%d;%dH", y, x);
  put(move);
  put(text);
}

/* One row of the frame: `left`, 78 times `middle`, `right` (UTF-8). */
static void frame_row(int y, const char *left, const char *middle, const char *right) {
  at(1, y, left);
  for (int i = 0; i < 78; ++i) put(middle);
  put(right);
}

#ifdef FLOOR_WITH_LOCK
/* The configuration of game 1 read under its lock; 0 when it was read. */
static int read_config_locked(void) {
  const int dir = open("Korv1", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return 1;
  char own[64], text[96];
  snprintf(own, sizeof own, "KORVANE.CFX.$$$%ld.1", (long)getpid());
  const int len = snprintf(text, sizeof text, "HOTK lock: setup, process %ld on bench\r\n", (long)getpid());
  const int lock = openat(dir, own, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock < 0) return 1;
  int failed = write(lock, text, (size_t)len) != len || fchmod(lock, 0644) != 0 || flock(lock, LOCK_EX | LOCK_NB) != 0;
  const int linked = !failed && linkat(dir, own, dir, "KORVANE.CFX", 0) == 0;
  unlinkat(dir, own, 0);
  if (!linked) {
    close(lock);
    close(dir);
    return 1;
  }
  char record[1033];
  const int cfg = openat(dir, "Korvane.Cfg", O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st;
  failed |= cfg < 0 || fstat(cfg, &st) != 0 || read(cfg, record, sizeof record) != (ssize_t)sizeof record;
  if (cfg >= 0) close(cfg);
  failed |= unlinkat(dir, "KORVANE.CFX", 0) != 0; /* the entry this run linked */
  close(lock);
  close(dir);
  return failed;
}
#endif

int main(void) {
#ifdef FLOOR_WITH_TERMINFO
  int terminfo_error = 0;
  if (setupterm(NULL, STDOUT_FILENO, &terminfo_error) != OK) return 1;
#endif
#ifdef FLOOR_WITH_LOCK
  if (read_config_locked() != 0) return 1;
#endif
  struct termios saved, keys;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return 1;
  keys = saved;
  keys.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
  tcsetattr(STDIN_FILENO, TCSANOW, &keys);
  put("\033[H\033[2J\033[97;44m");
  frame_row(1, "\u2554", "\u2550", "\u2557");
  for (int y = 2; y <= 23; ++y) frame_row(y, "\u2551", " ", "\u2551");
  frame_row(24, "\u255A", "\u2550", "\u255D");
  put("\033[92m");
  at(10, 3, MENU_HEADING);
  put("\033[97m");
  at(15, 5, MENU_USE);
  put("\033[92m" MENU_KEY_G "\033[97m" MENU_GAME_NUMBER "1");
  for (int i = 0; i < 3; ++i) at(15, 7 + i, menu_choices[i]);
  put("\033[92m");
  at(13, 7, ">");
  at(menu_hints[1].x, 7, menu_hints[1].text);
  if (write(STDOUT_FILENO, out, used) != (ssize_t)used) return 1;
  char key;
  const int ok = read(STDIN_FILENO, &key, 1) == 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return ok && write(STDOUT_FILENO, "\033[0m\033[2J\033[H", 11) == 11 ? 0 : 1;
}
