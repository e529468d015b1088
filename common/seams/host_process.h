// The seam to what the host tells of the running process and its machine:
// which process this is, whether another one still runs, which user it
// runs as, the machine's name and when it last started. The file seam (HostFs) knows none of it;
// what names new files and judges lock files asks here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class HostProcess {
 public:
  virtual ~HostProcess() = default;

  /// A number that tells this process from every other one running now.
  [[nodiscard]] virtual int64_t ProcessId() = 0;
  /// True when the process of that number may still be running.
  [[nodiscard]] virtual bool ProcessAlive(int64_t id) = 0;
  /// The user id the process acts as (its effective one): 0 for root.
  [[nodiscard]] virtual uint32_t EffectiveUser() = 0;
  /// The name of the user `id`, for a sysop's note; its number when the
  /// host knows no name for it.
  [[nodiscard]] virtual std::string UserName(uint32_t id) = 0;
  /// A name of this machine, for the people who read a lock file.
  [[nodiscard]] virtual std::string HostName() = 0;
  /// When the machine last started, in nanoseconds since 1970 (the clock
  /// of the files' times): every process that held a lock before then is
  /// gone. 0 when the host cannot tell.
  [[nodiscard]] virtual int64_t BootTime() = 0;
};

}  // namespace platform
