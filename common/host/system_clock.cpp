#include <time.h>

#include <cerrno>

#include "host/system_clock.h"

namespace platform {

uint64_t SystemClock::Ticks() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  unsigned __int128 ns = static_cast<unsigned __int128>(ts.tv_sec) * 1000000000u + ts.tv_nsec;
  return static_cast<uint64_t>(ns * 1193182u / (65536ull * 1000000000ull));
}

void SystemClock::Sleep(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace platform
