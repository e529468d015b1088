// The process and its machine as Linux tells them: the process number,
// whether another process lives (kill 0), the user it acts as, the
// machine's name and its start
// (/proc/stat's btime).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "seams/host_process.h"

namespace platform {

/// The moment the machine started as the text of /proc/stat tells it (its
/// line "btime 1766580000", in whole seconds since 1970), in nanoseconds;
/// 0 when the text has no such line or its number is none a clock can hold.
int64_t ParseBootTime(std::string_view proc_stat);

/// The process and machine the kit runs on, as Linux tells them.
class PosixHostProcess final : public HostProcess {
 public:
  int64_t ProcessId() override;
  bool ProcessAlive(int64_t id) override;
  uint32_t EffectiveUser() override;
  std::string UserName(uint32_t id) override;
  std::string HostName() override;
  int64_t BootTime() override;
};

}  // namespace platform
