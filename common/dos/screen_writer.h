// What the kit sends to a terminal to make it show the 80 x 25 text
// screen: only the cells that changed since the last picture, each move of
// the cursor by the cheapest of the terminal's ways, runs of blanks erased
// in one go, the DOS colours on 8 or 16 colours (without colours, the
// texts of other colours than white and light grey in bold). Pure: the terminal's
// capabilities in, bytes out; the real terminal only sends them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "seams/text_screen.h"

namespace platform {

/// The control strings of a terminal: those without parameters as they are
/// sent, those with parameters as its description gives them.
struct TerminalCaps {
  int colours = 8;  // fewer than 8: no colours are sent, but bold
  std::string clear, sgr0, bold, civis, cnorm;
  std::string rmam, smam;  // automatic margins off and on; may be empty
  std::string ed;          // clears from the cursor to the end of the screen
  /// With parameters: cup (row, column, from 0), cuf (columns), setaf and
  /// setab (an ANSI colour), ech (cells). ech is empty when the terminal's
  /// erase does not keep the background colour.
  std::string cup, cuf, setaf, setab, ech;
  /// Puts the parameters into one of the strings above: the bytes to send.
  std::function<std::string(const std::string& cap, int a, int b)> expand;

  std::string Param(const std::string& cap, int a, int b = 0) const { return cap.empty() ? "" : expand(cap, a, b); }
};

class ScreenWriter {
 public:
  explicit ScreenWriter(TerminalCaps caps) : caps_(std::move(caps)) {}

  const TerminalCaps& caps() const { return caps_; }
  /// What to send first: the last column must never wrap or scroll.
  std::string Start() const { return caps_.rmam; }
  /// What makes the terminal, which shows what the earlier calls sent,
  /// show `screen`: its cells, its cursor and whether the cursor shows.
  std::string Update(const TextScreen& screen);
  /// The notice that takes the screen's place on a terminal of `cols` x
  /// `rows`; the next Update draws the whole screen again.
  std::string TooSmall(int cols, int rows);
  /// What the terminal shows is not known (it was resized): the next
  /// Update clears it and draws the whole screen.
  void Invalidate() { Forget(); }
  /// What gives the terminal back: the cursor where the program left it
  /// (when the screen is shown; in column 1 below the notice when that
  /// is), normal colours, the cursor, wrapping.
  std::string Restore() const;

 private:
  void Forget();
  void MoveTo(int x, int y, const TextScreen& screen);
  void SetColours(uint8_t attr, bool blank);

  TerminalCaps caps_;
  std::string out_;
  bool front_valid_ = false;  // front_ holds what the terminal shows
  bool notice_ = false;       // the too-small notice is what it shows
  std::array<std::array<Cell, TextScreen::kCols>, TextScreen::kRows> front_{};
  int term_x_ = -1;  // where the terminal's cursor stands; -1 unknown
  int term_y_ = -1;
  int cur_fg_ = -1;  // the colours the terminal writes with; -1 unknown
  int cur_bg_ = -1;
  bool cur_bold_ = false;
  int cursor_visible_ = -1;
  int last_x_ = 1;  // the program's cursor at the last Update
  int last_y_ = 1;
};

}  // namespace platform
