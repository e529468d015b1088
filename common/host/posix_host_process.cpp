#include "host/posix_host_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

// Far more than /proc/stat holds on any machine (one line per processor,
// one number per interrupt source): a read that goes on past it is no
// /proc/stat, and tells nothing.
constexpr size_t kProcStatMax = 16 << 20;

// The whole of /proc/stat, read until its end; empty when it cannot be read.
std::string ReadProcStat() {
  std::string text;
  const int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[16384];
  while (text.size() < kProcStatMax) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace

int64_t ParseBootTime(std::string_view proc_stat) {
  constexpr std::string_view kKey = "btime ";
  constexpr int64_t kNsPerSecond = 1000000000;
  const bool first = proc_stat.starts_with(kKey);
  size_t at = first ? 0 : proc_stat.find("\nbtime ");
  if (at == std::string_view::npos) return 0;
  at += first ? kKey.size() : kKey.size() + 1;
  int64_t seconds = 0;
  const size_t start = at;
  for (; at < proc_stat.size() && proc_stat[at] >= '0' && proc_stat[at] <= '9'; ++at) {
    seconds = seconds * 10 + (proc_stat[at] - '0');
    if (seconds > INT64_MAX / kNsPerSecond) return 0;
  }
  return at > start ? seconds * kNsPerSecond : 0;
}

// The kernel tells the moment it started in /proc/stat, in whole seconds:
// rounded down, so that a file made in the machine's first second is never
// taken for one from before. The file is read whole: on a machine with many
// interrupt sources the line comes after many kilobytes.
int64_t PosixHostProcess::BootTime() {
  static const int64_t boot = ParseBootTime(ReadProcStat());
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
