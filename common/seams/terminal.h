// The seam between the kit's text screen and keyboard and whatever shows
// them: the real terminal, or a scripted one in tests.
#pragma once

#include "seams/text_screen.h"

namespace platform {

class Terminal {
 public:
  static constexpr int kNoKey = -1;        // the wait ended without a key
  static constexpr int kInterrupted = -2;  // a signal (Ctrl-C, a resize) ended the wait
  static constexpr int kHungUp = -3;       // the terminal has gone away: no key will ever come

  virtual ~Terminal() = default;

  /// Makes the terminal show `screen`: its cells, the cursor and whether the
  /// cursor is visible.
  virtual void Present(const TextScreen& screen) = 0;
  /// The next DOS key byte, waiting at most `timeout_ms` (-1: as long as it
  /// takes, 0: only what has already arrived).
  virtual int ReadKey(int timeout_ms) = 0;
  /// True once after the user pressed Ctrl-C (the Ctrl-Break of DOS).
  virtual bool TakeBreak() = 0;
  /// Gives the terminal back as it was found, leaving the last screen on
  /// it. Safe to call more than once.
  virtual void Restore() = 0;
};

}  // namespace platform
