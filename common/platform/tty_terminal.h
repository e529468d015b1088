// The real terminal: the text screen mirrored through terminfo (what to
// send is the ScreenWriter's), keys decoded into DOS key bytes, Ctrl-C as
// Ctrl-Break, and the terminal's modes given back on every way out.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/key_decoder.h"
#include "platform/screen_writer.h"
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

  void QuerySize();
  void Send(const std::string& bytes);

  int in_fd_;
  int out_fd_;
  ScreenWriter writer_;
  KeyDecoder decoder_;
  int64_t last_byte_ms_ = 0;

  int cols_ = 0;
  int rows_ = 0;
  bool too_small_shown_ = false;
  bool was_hidden_ = false;  // the notice was shown since the screen last was
  bool active_ = true;
};

}  // namespace platform
