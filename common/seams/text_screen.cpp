#include "seams/text_screen.h"

namespace platform {

void TextScreen::Write(std::string_view text) {
  for (char c : text) {
    switch (static_cast<uint8_t>(c)) {
      case 7: break;
      case 8:
        if (x_ > 1) --x_;
        break;
      case 10: LineFeed(); break;
      case 13: x_ = 1; break;
      default: Put(static_cast<uint8_t>(c));
    }
  }
}

void TextScreen::NewLine() {
  x_ = 1;
  LineFeed();
}

void TextScreen::GotoXY(int x, int y) {
  if (x < 1 || x > kCols || y < 1 || y > kRows) return;
  x_ = x;
  y_ = y;
}

void TextScreen::ClrScr() {
  for (auto& row : cells_) row.fill(Cell{' ', attr_});
  x_ = 1;
  y_ = 1;
}

std::string TextScreen::RowText(int y) const {
  std::string out;
  for (const Cell& c : cells_[y - 1]) out += static_cast<char>(c.ch);
  return out;
}

void TextScreen::Put(uint8_t ch) {
  cells_[y_ - 1][x_ - 1] = Cell{ch, attr_};
  if (++x_ > kCols) {
    x_ = 1;
    LineFeed();
  }
}

void TextScreen::LineFeed() {
  if (y_ < kRows) {
    ++y_;
    return;
  }
  for (int r = 0; r + 1 < kRows; ++r) cells_[r] = cells_[r + 1];
  cells_[kRows - 1].fill(Cell{' ', attr_});
}

}  // namespace platform
