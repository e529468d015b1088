/*
 * Keeps a text screen in memory and carries it to the terminal only when something has changed.
 * Writes and other visible changes set a dirty flag, and Flush presents the screen and clears it.
 * Key reads go through NextKey, which flushes before it waits, so a prompt is visible by the time
 * the program blocks. Keys met while polling queue in ahead_, and ReadKey empties that queue
 * before it asks the terminal again.
 */
#include "dos/console.h"

#include <cstdlib>

namespace platform {

void Console::CheckBreak() {
  if (terminal_.TakeBreak() && on_break_) on_break_();
}

void Console::Write(std::string_view text) {
  CheckBreak();
  screen_.Write(text);
  dirty_ = true;
}

void Console::WriteLn(std::string_view text) {
  Write(text);
  screen_.NewLine();
}

void Console::StartOwnRow() {
  if (screen_.x() == 1) return;
  screen_.NewLine();
  dirty_ = true;
}

void Console::GotoXY(int x, int y) {
  screen_.GotoXY(x, y);
  dirty_ = true;
}

void Console::TextColor(int colour) { screen_.SetTextColor(colour); }
void Console::TextBackground(int colour) { screen_.SetBackground(colour); }

void Console::ClrScr() {
  CheckBreak();
  screen_.ClrScr();
  dirty_ = true;
}

void Console::SetCursorShape(uint8_t start, uint8_t end) {
  screen_.SetCursorShape(start, end);
  dirty_ = true;
}

void Console::ShowOverlay(int y, std::string_view text, uint8_t attr) {
  // The row is saved only when the overlay arrives on it; a second call for the same row would
  // otherwise save the overlay's own text. Row 0 means no overlay, so y starts at 1.
  if (overlay_y_ != y) {
    HideOverlay();
    for (int x = 1; x <= TextScreen::kCols; ++x) under_overlay_[x - 1] = screen_.At(x, y);
    overlay_y_ = y;
  }
  for (int x = 1; x <= TextScreen::kCols; ++x) {
    const size_t i = static_cast<size_t>(x - 1);
    screen_.SetCell(x, y, Cell{i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{' '}, attr});
  }
  dirty_ = true;
}

void Console::HideOverlay() {
  if (overlay_y_ == 0) return;
  // The whole saved row goes back, so anything written on it while the overlay was up is lost.
  for (int x = 1; x <= TextScreen::kCols; ++x) screen_.SetCell(x, overlay_y_, under_overlay_[x - 1]);
  overlay_y_ = 0;
  dirty_ = true;
}

void Console::Flush() {
  if (!dirty_) return;
  terminal_.Present(screen_);
  dirty_ = false;
}

// Waits for a key from the terminal; a signal that ends the wait either is
// Ctrl-Break or asks for the screen to be shown again (a resize). A
// terminal that has gone away ends the program: no key is ever made up.
int Console::NextKey(int timeout_ms) {
  for (;;) {
    Flush();
    int key = terminal_.ReadKey(timeout_ms);
    if (key >= 0) return key;
    // Only a timed wait may end without a key; with a negative timeout the same result falls
    // through to the hang-up.
    if (key == Terminal::kNoKey && timeout_ms >= 0) return key;
    if (key == Terminal::kInterrupted) {
      CheckBreak();
      dirty_ = true;
      continue;
    }
    if (on_hangup_) on_hangup_();
    std::abort();  // a hang-up handler that returns is a fault of its own
  }
}

uint8_t Console::ReadKey() {
  CheckBreak();
  if (ahead_.empty()) ahead_.push_back(static_cast<uint8_t>(NextKey(-1)));
  uint8_t key = ahead_.front();
  ahead_.pop_front();
  return key;
}

bool Console::KeyPressed() {
  CheckBreak();
  if (!ahead_.empty()) return true;
  int key = NextKey(0);
  if (key < 0) return false;
  ahead_.push_back(static_cast<uint8_t>(key));
  return true;
}

void Console::WaitForKey() {
  CheckBreak();
  if (ahead_.empty()) ahead_.push_back(static_cast<uint8_t>(NextKey(-1)));
}

void Console::EchoAdd(std::string& line, char c) {
  line += c;
  Write(std::string_view(&c, 1));
}

void Console::EchoRemoveLast(std::string& line) {
  // pop_back needs a non-empty line, which callers check first.
  line.pop_back();
  Write("\b \b");
}

std::string Console::ReadLine() {
  std::string line;
  for (;;) {
    uint8_t key = ReadKey();
    switch (key) {
      case 0:
        ReadKey();  // the scan code of an extended key: ignored with it
        break;
      case 13:
        // An empty line replaces the remembered one too.
        last_line_ = line;
        WriteLn();
        return line;
      case 8:
      case 19:
        if (!line.empty()) EchoRemoveLast(line);
        break;
      case 27:
      case 1:
        while (!line.empty()) EchoRemoveLast(line);
        break;
      case 4:
        // The line's length picks the character: after "SETUP", typing "AB" and then Ctrl-D adds
        // "T", and Ctrl-F would add "TUP".
        if (line.size() < last_line_.size() && line.size() < kMaxLine) EchoAdd(line, last_line_[line.size()]);
        break;
      case 6:
        while (line.size() < last_line_.size() && line.size() < kMaxLine) EchoAdd(line, last_line_[line.size()]);
        break;
      default:
        if (key >= 32 && line.size() < kMaxLine) EchoAdd(line, static_cast<char>(key));
        break;
    }
  }
}

}  // namespace platform
