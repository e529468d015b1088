// The 80 x 25 colour text screen as the programs see it: one code page 437
// byte and one colour byte per cell, the cursor, the current colours and
// the cursor shape. A plain value without I/O; a Terminal mirrors it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;  // background << 4 | text colour
  bool operator==(const Cell&) const = default;
};

class TextScreen {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  /// Writes text at the cursor in the current colours. After column 80 the
  /// cursor goes to column 1 of the next row; past row 25 the screen
  /// scrolls up. CR, LF, backspace and bell move the cursor (or do nothing)
  /// instead of showing.
  void Write(std::string_view text);
  /// CR LF: column 1 of the next row, scrolling past row 25.
  void NewLine();
  /// Moves the cursor; positions outside the screen are ignored.
  void GotoXY(int x, int y);
  /// Fills the screen with blanks in the current colours; cursor to (1,1).
  void ClrScr();
  void SetTextColor(int colour) { attr_ = static_cast<uint8_t>((attr_ & 0x70) | (colour & 0x8F)); }
  void SetBackground(int colour) { attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((colour & 7) << 4)); }
  void SetCursorShape(uint8_t start, uint8_t end) {
    cursor_start_ = start;
    cursor_end_ = end;
  }

  int x() const { return x_; }
  int y() const { return y_; }
  uint8_t attr() const { return attr_; }
  bool cursor_visible() const { return (cursor_start_ & 0x20) == 0; }
  uint8_t cursor_start() const { return cursor_start_; }
  uint8_t cursor_end() const { return cursor_end_; }
  /// The cell at column x, row y: 1 to 80 and 1 to 25, nothing else.
  const Cell& At(int x, int y) const { return cells_[y - 1][x - 1]; }
  /// Puts `cell` at column x, row y as it is: the cursor stays, nothing
  /// scrolls.
  void SetCell(int x, int y, Cell cell) { cells_[y - 1][x - 1] = cell; }
  /// The characters of row y (1-based) as 80 bytes.
  std::string RowText(int y) const;

 private:
  void Put(uint8_t ch);
  void LineFeed();

  std::array<std::array<Cell, kCols>, kRows> cells_{};
  int x_ = 1;
  int y_ = 1;
  uint8_t attr_ = 0x07;
  uint8_t cursor_start_ = 6;
  uint8_t cursor_end_ = 7;
};

}  // namespace platform
