/* The floor of the start measure: setup's first menu sent by the least a
 * program can be, a statically linked C program that takes the keys one by
 * one, writes fixed ANSI sequences (no terminfo, no curses, no files, no
 * signals) in one write and ends at the first key. What it takes is what starting a program and
 * getting a screen through the pseudo-terminal cost on the machine: no
 * program that draws the menu starts sooner. */
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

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

int main(void) {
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
