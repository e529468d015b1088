// The real terminal: the text screen mirrored through terminfo (sending
// only the cells that changed), keys decoded into DOS key bytes, Ctrl-C as
// Ctrl-Break, and the terminal's modes given back on every way out.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/key_decoder.h"
#include "platform/terminal.h"

namespace platform {

class TtyTerminal final : public Terminal {
 public:
  /// Takes over the terminal on `in_fd` and `out_fd` (both must be
  /// terminals): raw keys without echo, Ctrl-C as Ctrl-Break, the handlers
  /// that give the terminal back when the program is stopped by a signal.
  /// nullptr and `*error` set when that is not possible.
  static std::unique_ptr<TtyTerminal> Open(int in_fd, int out_fd, std::string* error);
  ~TtyTerminal() override;

  void Present(const TextScreen& screen) override;
  int ReadKey(int timeout_ms) override;
  bool TakeBreak() override;
  void Restore() override;

  /// How long a lone Esc waits for the rest of a key's sequence.
  static constexpr int kEscapeDelayMs = 25;

 private:
  TtyTerminal(int in_fd, int out_fd);
  struct Caps;

  void QuerySize();
  void ShowTooSmall();
  void MoveTo(int x, int y, const TextScreen& screen);
  void SetColours(uint8_t attr, bool blank);
  void Send();

  int in_fd_;
  int out_fd_;
  std::unique_ptr<Caps> caps_;
  KeyDecoder decoder_;
  int64_t last_byte_ms_ = 0;

  int cols_ = 0;
  int rows_ = 0;
  bool too_small_shown_ = false;
  bool was_hidden_ = false;  // the notice was shown since the screen last was
  bool front_valid_ = false;  // front_ holds what the terminal shows
  std::array<std::array<Cell, TextScreen::kCols>, TextScreen::kRows> front_{};
  int term_x_ = -1;  // where the terminal's cursor stands; -1 unknown
  int term_y_ = -1;
  int cur_fg_ = -1;  // the colours the terminal writes with; -1 unknown
  int cur_bg_ = -1;
  bool cur_bold_ = false;
  int cursor_visible_ = -1;
  int last_x_ = 1;  // the program's cursor at the last Present
  int last_y_ = 1;
  std::string out_;
  bool active_ = true;
};

}  // namespace platform
