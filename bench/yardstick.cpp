// The yardstick: the main menu of setup drawn the plainest way a curses
// program would draw it. Same double-line frame in white on blue, same
// texts, marker and hints at the same places and in the same colours; Up
// and Down (and Left, Right, 1 to 3) move the marker, "q" quits, Esc asks
// "Quit?  (Y/n)" after the same 25 ms escape delay. The terminal benchmarks
// measure setup against what this program sends and how fast it answers.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1  // the wide-character calls (mvaddwstr)
#endif
#include <curses.h>

#include <clocale>
#include <string>
#include <string_view>

#include "setup/menu_texts.h"

namespace {

using setup::menu::kHints;

// Colour pairs: white (15) and light green (10) on blue (1).
constexpr short kWhitePair = 1;
constexpr short kGreenPair = 2;
attr_t g_bright = A_NORMAL;  // bold stands in for the bright colours on 8-colour terminals

void Colour(short pair) { attrset(static_cast<attr_t>(COLOR_PAIR(pair)) | g_bright); }

// Positions are (column, row), 1-based, as on the DOS screen.
void At(int x, int y, std::string_view text) { mvaddnstr(y - 1, x - 1, text.data(), static_cast<int>(text.size())); }
void Add(std::string_view text) { addnstr(text.data(), static_cast<int>(text.size())); }

void DrawFrame() {
  Colour(kWhitePair);
  const std::wstring rule(78, L'\u2550');  // double horizontal line
  const std::wstring inside(78, L' ');
  mvaddwstr(0, 0, (L"\u2554" + rule + L"\u2557").c_str());
  for (int row = 1; row <= 22; ++row) mvaddwstr(row, 0, (L"\u2551" + inside + L"\u2551").c_str());
  mvaddwstr(23, 0, (L"\u255A" + rule + L"\u255D").c_str());
}

void DrawTexts() {
  using namespace setup::menu;
  Colour(kGreenPair);
  At(10, 3, kHeading);
  Colour(kWhitePair);
  At(15, 5, kUse);
  Colour(kGreenPair);
  Add(kKeyG);
  Colour(kWhitePair);
  Add(kGameNumber);
  Add("1");
  for (int i = 0; i < 3; ++i) At(15, 7 + i, kChoices[i]);
}

void DrawMarker(int sel, bool on) {
  Colour(kGreenPair);
  if (on) {
    At(13, 6 + sel, ">");
    At(kHints[sel].x, 6 + sel, kHints[sel].text);
  } else {
    At(13, 6 + sel, " ");
    mvprintw(6 + sel - 1, kHints[sel].x - 1, "%*s", kHints[sel].blank, "");
  }
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  set_escdelay(25);
  initscr();
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  curs_set(0);
  if (has_colors()) {
    start_color();
    short white = COLOR_WHITE, green = COLOR_GREEN;
    if (COLORS >= 16) {
      white = 15;
      green = 10;
    } else {
      g_bright = A_BOLD;
    }
    init_pair(kWhitePair, white, COLOR_BLUE);
    init_pair(kGreenPair, green, COLOR_BLUE);
  }

  DrawFrame();
  DrawTexts();
  int sel = 1;
  for (;;) {
    DrawMarker(sel, true);
    int key = getch();
    int next = sel;
    if (key == KEY_DOWN || key == KEY_RIGHT) next = sel % 3 + 1;
    if (key == KEY_UP || key == KEY_LEFT) next = (sel + 1) % 3 + 1;
    if (key >= '1' && key <= '3') next = key - '0';
    if (key == 'q' || key == 'Q') break;
    if (key == 27) {
      Colour(kGreenPair);
      At(18, 10, setup::menu::kQuit);
      int answer = getch();
      if (answer == 'y' || answer == 'Y' || answer == '\r' || answer == '\n') break;
      At(18, 10, "            ");
    }
    if (next != sel) {
      DrawMarker(sel, false);
      sel = next;
    }
  }
  endwin();
  return 0;
}
