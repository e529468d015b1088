/* The yardstick: setup's main menu drawn by a minimal C program over
 * ncursesw, linked as such programs are, against the shared libraries.
 * Same double-line frame in white on blue, same texts, marker and hints at
 * the same places and in the same colours; Up and Down (and Left, Right, 1
 * to 3) move the marker, "q" quits, Esc asks "Quit?  (Y/n)" after the same
 * 25 ms escape delay. The terminal benchmarks measure setup against what
 * this program sends, how fast it answers and how much memory it takes. */
#define _XOPEN_SOURCE_EXTENDED 1 /* the wide-character calls (mvaddwstr) */
#include <curses.h>
#include <locale.h>
#include <wchar.h>

#include "menu_texts.h" /* written from setup/menu_texts.h */

/* Colour pairs: white (15) and light green (10) on blue (1). */
enum { WHITE_PAIR = 1, GREEN_PAIR = 2 };
static attr_t bright = A_NORMAL; /* bold stands in for the bright colours on 8-colour terminals */

static void colour(short pair) { attrset((attr_t)COLOR_PAIR(pair) | bright); }

/* Positions are (column, row), 1-based, as on the DOS screen. */
static void at(int x, int y, const char *text) { mvaddstr(y - 1, x - 1, text); }

/* One row of the frame: `left`, 78 times `middle`, `right`. */
static void frame_row(int row, wchar_t left, wchar_t middle, wchar_t right) {
  wchar_t line[81];
  line[0] = left;
  for (int i = 1; i <= 78; ++i) line[i] = middle;
  line[79] = right;
  line[80] = L'\0';
  mvaddwstr(row, 0, line);
}

static void draw_frame(void) {
  colour(WHITE_PAIR);
  frame_row(0, L'\u2554', L'\u2550', L'\u2557');
  for (int row = 1; row <= 22; ++row) frame_row(row, L'\u2551', L' ', L'\u2551');
  frame_row(23, L'\u255A', L'\u2550', L'\u255D');
}

static void draw_texts(void) {
  colour(GREEN_PAIR);
  at(10, 3, MENU_HEADING);
  colour(WHITE_PAIR);
  at(15, 5, MENU_USE);
  colour(GREEN_PAIR);
  addstr(MENU_KEY_G);
  colour(WHITE_PAIR);
  addstr(MENU_GAME_NUMBER "1");
  for (int i = 0; i < 3; ++i) at(15, 7 + i, menu_choices[i]);
}

static void draw_marker(int sel, int on) {
  colour(GREEN_PAIR);
  if (on) {
    at(13, 6 + sel, ">");
    at(menu_hints[sel].x, 6 + sel, menu_hints[sel].text);
  } else {
    at(13, 6 + sel, " ");
    mvprintw(6 + sel - 1, menu_hints[sel].x - 1, "%*s", menu_hints[sel].blank, "");
  }
}

int main(void) {
  setlocale(LC_ALL, "");
  set_escdelay(25);
  initscr();
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  curs_set(0);
  if (has_colors()) {
    short white = COLOR_WHITE, green = COLOR_GREEN;
    start_color();
    if (COLORS >= 16) {
      white = 15;
      green = 10;
    } else {
      bright = A_BOLD;
    }
    init_pair(WHITE_PAIR, white, COLOR_BLUE);
    init_pair(GREEN_PAIR, green, COLOR_BLUE);
  }

  draw_frame();
  draw_texts();
  int sel = 1;
  for (;;) {
    draw_marker(sel, 1);
    int key = getch();
    int next = sel;
    if (key == KEY_DOWN || key == KEY_RIGHT) next = sel % 3 + 1;
    if (key == KEY_UP || key == KEY_LEFT) next = (sel + 1) % 3 + 1;
    if (key >= '1' && key <= '3') next = key - '0';
    if (key == 'q' || key == 'Q') break;
    if (key == 27) {
      colour(GREEN_PAIR);
      at(18, 10, MENU_QUIT);
      int answer = getch();
      if (answer == 'y' || answer == 'Y' || answer == '\r' || answer == '\n') break;
      at(18, 10, "            ");
    }
    if (next != sel) {
      draw_marker(sel, 0);
      sel = next;
    }
  }
  endwin();
  return 0;
}
