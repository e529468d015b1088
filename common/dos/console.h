// The console of a DOS program: writes go to the text screen at the cursor
// in the current colours, key reads deliver DOS key bytes, and Ctrl-Break is
// noticed at every write and read. The terminal is brought up to date
// before the program waits for a key, pauses or ends.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "seams/terminal.h"
#include "seams/text_screen.h"

namespace platform {

class Console {
 public:
  explicit Console(Terminal& terminal) : terminal_(terminal) {}

  /// Runs when Ctrl-Break is noticed; it ends the program.
  void set_break_handler(std::function<void()> handler) { on_break_ = std::move(handler); }
  /// Runs when the terminal has gone away (end of input, an I/O error, a
  /// remote session dropped); it ends the program.
  void set_hangup_handler(std::function<void()> handler) { on_hangup_ = std::move(handler); }

  /// Writes `text` at the cursor in the current colours; the cursor stays
  /// behind it. Ctrl-Break pressed since the last look ends the program
  /// here, as at every write and key read.
  void Write(std::string_view text);
  /// The same, then the cursor goes to column 1 of the next row.
  void WriteLn(std::string_view text = {});
  /// A line end when the cursor is not in column 1, so that what comes
  /// next starts a row of its own. Ctrl-Break is not looked at: this is
  /// for the way out.
  void StartOwnRow();
  /// Moves the cursor to (x, y), then writes `text` there.
  void WriteAt(int x, int y, std::string_view text) {
    GotoXY(x, y);
    Write(text);
  }
  void GotoXY(int x, int y);
  int WhereX() const { return screen_.x(); }
  int WhereY() const { return screen_.y(); }
  void TextColor(int colour);
  void TextBackground(int colour);
  void ClrScr();
  void SetCursorShape(uint8_t start, uint8_t end);
  /// Shows `text` (at most 80 characters) on row `y` over what is there,
  /// in the colours `attr`, the rest of the row blank; the cursor and the
  /// current colours stay. HideOverlay puts the row back as it was.
  void ShowOverlay(int y, std::string_view text, uint8_t attr);
  void HideOverlay();

  /// One key byte: a character code, or 0 and then the scan code.
  uint8_t ReadKey();
  /// True when a key is waiting; the key stays for the next ReadKey.
  bool KeyPressed();
  /// Waits until a key is waiting, without taking it.
  void WaitForKey();
  /// The console line reader: reads and echoes one line, ended by Enter.
  std::string ReadLine();

  /// Shows every change on the terminal now.
  void Flush();
  /// Runs the break handler (which ends the program) when Ctrl-Break was
  /// pressed since the last look.
  void CheckBreak();
  const TextScreen& screen() const { return screen_; }

 private:
  static constexpr size_t kMaxLine = 126;

  int NextKey(int timeout_ms);
  void EchoAdd(std::string& line, char c);
  void EchoRemoveLast(std::string& line);

  Terminal& terminal_;
  TextScreen screen_;
  std::deque<uint8_t> ahead_;  // keys taken from the terminal, not yet read
  bool dirty_ = true;
  std::string last_line_;  // for Ctrl-D and Ctrl-F of the line reader
  int overlay_y_ = 0;      // the row an overlay covers, 0 for none
  std::array<Cell, TextScreen::kCols> under_overlay_{};
  std::function<void()> on_break_;
  std::function<void()> on_hangup_;
};

}  // namespace platform
