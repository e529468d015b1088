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

uint32_t PosixHostProcess::EffectiveUser() { return ::geteuid(); }

// The users' database read as the file it is (/etc/passwd: "name:x:uid:..."
// a line): the programs are linked statically, where the C library's
// look-up would load modules of its own at run time.
std::string PosixHostProcess::UserName(uint32_t id) {
  const int fd = ::open("/etc/passwd", O_RDONLY | O_CLOEXEC);
  std::string text;
  if (fd >= 0) {
    char buf[16384];
    while (text.size() < (4u << 20)) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
  }
  const std::string number = std::to_string(id);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    const size_t name_end = line.find(':');
    const size_t uid_at = name_end == std::string_view::npos ? name_end : line.find(':', name_end + 1);
    if (uid_at == std::string_view::npos || name_end == 0) continue;
    const size_t uid_end = line.find(':', uid_at + 1);
    if (line.substr(uid_at + 1, uid_end - uid_at - 1) == number) return std::string(line.substr(0, name_end));
  }
  return number;
}

std::string PosixHostProcess::HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

}  // namespace platform
