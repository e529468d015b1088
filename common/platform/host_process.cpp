#include "platform/host_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {

// The kernel tells the moment it started in /proc/stat ("btime 1766580000"),
// in whole seconds: rounded down, so that a file made in the machine's
// first second is never taken for one from before.
int64_t PosixHostProcess::BootTime() {
  static const int64_t boot = [] {
    char text[8192];
    const int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    const ssize_t n = fd < 0 ? -1 : ::read(fd, text, sizeof text - 1);
    if (fd >= 0) ::close(fd);
    if (n <= 0) return int64_t{0};
    text[n] = '\0';
    const char* at = std::strstr(text, "\nbtime ");
    if (at == nullptr) return int64_t{0};
    return static_cast<int64_t>(std::strtoll(at + 7, nullptr, 10)) * 1000000000;
  }();
  return boot;
}

int64_t PosixHostProcess::ProcessId() { return ::getpid(); }

bool PosixHostProcess::ProcessAlive(int64_t id) {
  if (id <= 0 || id > INT32_MAX) return false;
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

std::string PosixHostProcess::HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

}  // namespace platform
