// The real terminal: the text screen mirrored through terminfo (what to
// send is the ScreenWriter's), keys decoded into DOS key bytes, Ctrl-C as
// Ctrl-Break, and the terminal's modes given back on every way out: the
// program's end, a signal that ends it, a stop (taken again, with the
// whole screen, when the program is continued).
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dos/key_decoder.h"
#include "dos/screen_writer.h"
#include "seams/terminal.h"

namespace platform {

class TtyTerminal final : public Terminal {
 public:
  /// Takes over the terminal on `in_fd` and `out_fd` (both must be
  /// terminals): raw keys without echo, Ctrl-C as Ctrl-Break, the handlers
  /// that give the terminal back when a signal ends or stops the program.
  /// nullptr and `*error` set when that is not possible. What gives the
  /// terminal back at a signal that ends the program is its undo step
  /// there (host/fatal_signals.h), which does nothing after Restore;
  /// Restore puts back the handlers of the other signals.
  static std::unique_ptr<TtyTerminal> Open(int in_fd, int out_fd, std::string* error);
  ~TtyTerminal() override;

  void Present(const TextScreen& screen) override;
  int ReadKey(int timeout_ms) override;
  bool TakeBreak() override;
  void Restore() override;
  /// What clears the terminal from the cursor down, for lines written
  /// after the program has given the terminal back.
  const std::string& ClearBelow() const { return writer_.caps().ed; }

  /// How long a lone Esc waits for the rest of a key's sequence.
  static constexpr int kEscapeDelayMs = 25;

 private:
  TtyTerminal(int in_fd, int out_fd);

  void QuerySize();
  void Send(const std::string& bytes);
  void TakeBack();

  // A signal's disposition from before Open, put back by Restore.
  struct Taken {
    int sig = 0;
    struct sigaction before;
  };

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
  termios raw_{};  // the program's modes
  std::array<Taken, 8> taken_{};
  size_t taken_count_ = 0;
};

}  // namespace platform
