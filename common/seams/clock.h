// The timer of the kit: a count of BIOS timer ticks (1193182 / 65536 per
// second, about 18.2) that only ever grows, and a pause.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr double kTicksPerSecond = 1193182.0 / 65536.0;

class Clock {
 public:
  virtual ~Clock() = default;
  /// Ticks since some fixed moment; never runs backwards and never wraps,
  /// so a wait measured in ticks goes on across midnight.
  virtual uint64_t Ticks() = 0;
  /// Pauses the program for about `ms` milliseconds.
  virtual void Sleep(int ms) = 0;
};

}  // namespace platform
