// The clock of the real host: the monotonic clock as ticks, and a pause.
#pragma once

#include "seams/clock.h"

namespace platform {

/// The monotonic clock of the host.
class SystemClock final : public Clock {
 public:
  uint64_t Ticks() override;
  void Sleep(int ms) override;
};

}  // namespace platform
