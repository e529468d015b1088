#include "dos/proc_locks.h"

#include <sys/sysmacros.h>
#include <sys/types.h>

#include <array>
#include <charconv>
#include <limits>

namespace platform {
namespace {

// The first fields of a line, split at blanks; more than the form has are
// not needed.
constexpr size_t kFields = 9;

size_t SplitFields(std::string_view line, std::array<std::string_view, kFields>& fields) {
  size_t n = 0;
  size_t at = 0;
  while (n < kFields) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at == line.size()) break;
    const size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    fields[n++] = line.substr(start, at - start);
  }
  return n;
}

// `text` whole as a number in `base`, without a sign: nullopt for anything
// else (an empty text, another character, a value past 64 bits).
std::optional<uint64_t> Number(std::string_view text, int base) {
  if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The line's lock when it is one held on the file, in the form of the header.
std::optional<ProcLock> HeldLockOf(std::string_view line, uint64_t major_number, uint64_t minor_number,
                                   uint64_t inode) {
  std::array<std::string_view, kFields> f;
  const size_t n = SplitFields(line, f);
  // "12:" then, for a holder, the eight fields of its lock; a waiter's
  // "->" stands where the class would.
  if (n < 8 || f[0].size() < 2 || !f[0].ends_with(':') || !Number(f[0].substr(0, f[0].size() - 1), 10)) {
    return std::nullopt;
  }
  ProcLock lock;
  if (f[1] == "FLOCK") {
    lock.lock_class = ProcLockClass::kFlock;
  } else if (f[1] == "POSIX") {
    lock.lock_class = ProcLockClass::kPosix;
  } else if (f[1] == "OFDLCK") {
    lock.lock_class = ProcLockClass::kOfd;
  } else {
    return std::nullopt;  // a waiter, a lease or a delegation, or no lock at all
  }
  if (f[2] != "ADVISORY" && f[2] != "MANDATORY") return std::nullopt;
  if (f[3] != "WRITE" && f[3] != "READ") return std::nullopt;
  lock.exclusive = f[3] == "WRITE";

  const std::string_view pid = f[4];
  const bool negative = pid.starts_with('-');
  const auto pid_number = Number(negative ? pid.substr(1) : pid, 10);
  if (!pid_number || *pid_number > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
  if (!negative && *pid_number > 0) lock.pid = static_cast<int64_t>(*pid_number);

  // MAJOR:MINOR:INODE, the first two in hexadecimal.
  const std::string_view file = f[5];
  const size_t colon1 = file.find(':');
  const size_t colon2 = colon1 == std::string_view::npos ? colon1 : file.find(':', colon1 + 1);
  if (colon2 == std::string_view::npos) return std::nullopt;
  const auto major_seen = Number(file.substr(0, colon1), 16);
  const auto minor_seen = Number(file.substr(colon1 + 1, colon2 - colon1 - 1), 16);
  const auto inode_seen = Number(file.substr(colon2 + 1), 10);
  if (!major_seen || !minor_seen || !inode_seen) return std::nullopt;

  // The range: a start, and an end or EOF.
  if (!Number(f[6], 10) || (f[7] != "EOF" && !Number(f[7], 10))) return std::nullopt;

  if (*major_seen != major_number || *minor_seen != minor_number || *inode_seen != inode) return std::nullopt;
  return lock;
}

}  // namespace

std::vector<ProcLock> LocksHeldOn(std::string_view proc_locks, uint64_t device, uint64_t inode) {
  // The kernel prints the major and minor numbers of its own device number;
  // st_dev carries them in the C library's encoding, which major() and
  // minor() take apart.
  const auto dev = static_cast<dev_t>(device);
  const uint64_t major_number = major(dev);
  const uint64_t minor_number = minor(dev);
  std::vector<ProcLock> held;
  size_t at = 0;
  while (at < proc_locks.size()) {
    size_t end = proc_locks.find('\n', at);
    if (end == std::string_view::npos) end = proc_locks.size();
    if (auto lock = HeldLockOf(proc_locks.substr(at, end - at), major_number, minor_number, inode)) {
      held.push_back(*lock);
    }
    at = end + 1;
  }
  return held;
}

}  // namespace platform
