#include "dos/screen_writer.h"

#include "dos/cp437.h"

namespace platform {
namespace {

// DOS colour numbers (blue 1, red 4) against ANSI ones (red 1, blue 4).
constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool IsBlank(uint8_t ch) { return ch == ' ' || ch == 0 || ch == 255; }

// On a terminal without colours, the texts of every colour but the
// screen's white (15) and light grey (7) stand out in bold.
bool BoldWithoutColours(uint8_t attr) {
  const int fg = attr & 0x0F;
  return fg != 15 && fg != 7;
}

// Two cells look the same on the terminal: a blank shows only its
// background, and without colours neither background nor blank shows
// anything, a text only whether it is bold.
bool LookSame(const Cell& a, const Cell& b, bool colours) {
  if (a.ch != b.ch) return false;
  if (!colours) return IsBlank(a.ch) || BoldWithoutColours(a.attr) == BoldWithoutColours(b.attr);
  if (IsBlank(a.ch)) return (a.attr & 0x70) == (b.attr & 0x70);
  return (a.attr & 0x7F) == (b.attr & 0x7F);
}

}  // namespace

void ScreenWriter::Forget() {
  front_valid_ = false;
  term_x_ = term_y_ = -1;
  cur_fg_ = cur_bg_ = -1;
  cur_bold_ = false;
  cursor_visible_ = -1;
}

std::string ScreenWriter::TooSmall(int cols, int rows) {
  std::string out = caps_.sgr0 + caps_.clear;
  out += "This program needs a terminal of at least 80 x 25.";
  out += caps_.Param(caps_.cup, 1, 0);
  out += "This one is " + std::to_string(cols) + " x " + std::to_string(rows) + ": make it larger.";
  Forget();
  notice_ = true;
  return out;
}

void ScreenWriter::MoveTo(int x, int y, const TextScreen& screen) {
  if (term_x_ == x && term_y_ == y) return;
  std::string best = caps_.Param(caps_.cup, y - 1, x - 1);
  if (term_y_ == y && term_x_ > 0 && x > term_x_) {
    std::string right = caps_.Param(caps_.cuf, x - term_x_);
    if (!right.empty() && right.size() < best.size()) best = right;
    // Writing the unchanged cells again is often shorter than a move.
    if (x - term_x_ <= 8) {
      std::string again;
      bool ok = true;
      for (int cx = term_x_; cx < x && ok; ++cx) {
        const Cell& cell = screen.At(cx, y);
        int fg = cell.attr & 0x0F;
        int bg = (cell.attr >> 4) & 7;
        if (caps_.colours < 8) {
          ok = IsBlank(cell.ch) || BoldWithoutColours(cell.attr) == cur_bold_;
        } else {
          ok = bg == cur_bg_ && (IsBlank(cell.ch) || fg == cur_fg_);
        }
        AppendUtf8(Cp437Glyph(cell.ch), again);
      }
      if (ok && again.size() < best.size()) best = again;
    }
  } else if (x == 1 && term_y_ > 0 && (y == term_y_ || y == term_y_ + 1)) {
    best = y == term_y_ ? "\r" : "\r\n";
  }
  out_ += best;
  term_x_ = x;
  term_y_ = y;
}

// A blank shows only its background, so its foreground is never sent. On
// 8 colours the bright foregrounds are bold, which only sgr0 takes away;
// without colours, bold is all there is.
void ScreenWriter::SetColours(uint8_t attr, bool blank) {
  if (caps_.colours < 8) {
    const bool bold = BoldWithoutColours(attr);
    if (!blank && bold != cur_bold_) {
      out_ += bold ? caps_.bold : caps_.sgr0;
      cur_bold_ = bold;
    }
    return;
  }
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 7;
  if (caps_.colours < 16) {
    bool bright = (fg & 8) != 0;
    if (!blank && cur_bold_ && !bright) {
      out_ += caps_.sgr0;
      cur_bold_ = false;
      cur_fg_ = cur_bg_ = -1;
    }
    if (!blank && bright && !cur_bold_) {
      out_ += caps_.bold;
      cur_bold_ = true;
    }
  }
  if (!blank && cur_fg_ != fg) {
    int ansi = kAnsiOfDos[fg & 7] + (caps_.colours >= 16 && (fg & 8) ? 8 : 0);
    out_ += caps_.Param(caps_.setaf, ansi);
    cur_fg_ = fg;
  }
  if (cur_bg_ != bg) {
    out_ += caps_.Param(caps_.setab, kAnsiOfDos[bg]);
    cur_bg_ = bg;
  }
}

std::string ScreenWriter::Update(const TextScreen& screen) {
  out_.clear();
  notice_ = false;
  if (!front_valid_) {
    out_ += caps_.sgr0 + caps_.clear;
    term_x_ = term_y_ = 1;
    cur_fg_ = cur_bg_ = -1;
    cur_bold_ = false;
  }

  const bool colours = caps_.colours >= 8;
  for (int y = 1; y <= TextScreen::kRows; ++y) {
    for (int x = 1; x <= TextScreen::kCols; ++x) {
      const Cell& cell = screen.At(x, y);
      if (front_valid_ && LookSame(front_[y - 1][x - 1], cell, colours)) continue;
      bool blank = IsBlank(cell.ch);
      // A long run of blanks of one background, up to its last changed
      // cell (unchanged blanks inside it may be erased again): one erase.
      if (blank && !caps_.ech.empty()) {
        int run = 0;
        int reach = 0;
        while (x + run <= TextScreen::kCols) {
          const Cell& r = screen.At(x + run, y);
          if (!IsBlank(r.ch) || (r.attr & 0x70) != (cell.attr & 0x70)) break;
          bool unchanged = front_valid_ && LookSame(front_[y - 1][x + run - 1], r, colours);
          ++run;
          if (!unchanged) reach = run;
        }
        run = reach;
        if (run >= 8) {
          MoveTo(x, y, screen);
          SetColours(cell.attr, true);
          out_ += caps_.Param(caps_.ech, run);
          for (int i = 0; i < run; ++i) front_[y - 1][x + i - 1] = screen.At(x + i, y);
          x += run - 1;
          continue;
        }
      }
      MoveTo(x, y, screen);
      SetColours(cell.attr, blank);
      AppendUtf8(Cp437Glyph(cell.ch), out_);
      front_[y - 1][x - 1] = cell;
      // After the last column the terminal's cursor position is its own.
      term_x_ = x < TextScreen::kCols ? x + 1 : -1;
    }
  }
  front_valid_ = true;
  last_x_ = screen.x();
  last_y_ = screen.y();

  int visible = screen.cursor_visible() ? 1 : 0;
  if (visible) MoveTo(screen.x(), screen.y(), screen);
  if (visible != cursor_visible_) {
    out_ += visible ? caps_.cnorm : caps_.civis;
    cursor_visible_ = visible;
  }
  return std::move(out_);
}

// The cursor is left where the program left it, so that what follows (the
// shell's prompt, a runtime error line) comes right there; below the
// notice, on a row of its own.
std::string ScreenWriter::Restore() const {
  std::string out;
  if (notice_) {
    out += "\r\n";
  } else if (front_valid_) {
    out += caps_.Param(caps_.cup, last_y_ - 1, last_x_ - 1);
  }
  return out + caps_.sgr0 + caps_.cnorm + caps_.smam;
}

}  // namespace platform
