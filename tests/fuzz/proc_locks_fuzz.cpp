// The locks of /proc/locks held on one file: the input chooses a list of
// locks (holders and waiters of every class, on a few files whose numbers
// are alike, with lines that are not in the kernel's form among them), the
// list is written as the kernel writes it, and what the unit finds on the
// file asked for is what the list holds for it. Any text at all as the
// lines gives an answer of at most one lock a line.
#include <sys/sysmacros.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dos/proc_locks.h"
#include "fuzz_support.h"

namespace {

using platform::ProcLock;
using platform::ProcLockClass;

struct File {
  uint32_t major_number, minor_number;
  uint64_t inode;
};

// Files whose numbers differ by a little, or read alike in decimal and in
// hexadecimal, or pass a byte, as the C library's device numbers do.
constexpr File kFiles[] = {
    {0xfe, 0x00, 10954518},       {0xfe, 0x01, 10954518}, {0xff, 0x00, 10954518},
    {0xfe, 0x00, 1095451},        {0x10, 0x00, 5},        {0x0a, 0x00, 5},
    {0x00, 0x1f, 407052},         {0x00, 0x10a, 407052},  {0x103, 0x12345, 42},
    {0xfff, 0xfffff, UINT64_MAX}, {0x08, 0x01, 0},
};
constexpr size_t kFileCount = sizeof kFiles / sizeof kFiles[0];

const char* const kClasses[] = {"FLOCK", "POSIX", "OFDLCK", "LEASE", "DELEG"};
constexpr int64_t kPids[] = {-1, 0, 1, 27686, 4194304, INT32_MAX, -7};

std::string FileField(const File& file) {
  char text[64];
  std::snprintf(text, sizeof text, "%02x:%02x:%llu", file.major_number, file.minor_number,
                static_cast<unsigned long long>(file.inode));
  return text;
}

// One line as the kernel writes it, from the input's choices.
struct Entry {
  size_t number = 1;
  int depth = 0;  // 0 for a holder, else how deep a waiter it is
  size_t lock_class = 0;
  bool mandatory = false;
  bool exclusive = false;
  int64_t pid = 0;
  size_t file = 0;
  int spaces = 1;  // between the fields
  // How the line is damaged: 0 not at all, 1 cut short, 2 a field that is
  // not of the form, 3 bytes of the input after a letter.
  int damage = 0;
  uint8_t at = 0;
};

std::string Render(const Entry& e, std::string_view noise) {
  if (e.damage == 3) {
    std::string line = "x";
    for (const char c : noise) line += c == '\n' ? ' ' : c;
    return line;
  }
  const std::string gap(static_cast<size_t>(e.spaces), ' ');
  std::vector<std::string> fields = {
      kClasses[e.lock_class],
      e.mandatory ? "MANDATORY" : "ADVISORY",
      e.exclusive ? "WRITE" : "READ",
      std::to_string(e.pid),
      FileField(kFiles[e.file]),
      e.lock_class == 0 ? "0" : std::to_string(e.at * 100),
      e.lock_class == 0 || e.at % 2 ? "EOF" : std::to_string(e.at * 100 + 99),
  };
  if (e.damage == 1) fields.resize(e.at % fields.size());
  if (e.damage == 2) {
    const char* const bad[] = {"LOCK", "MSNFS", "UNLCK", "pid", "fe:00", "x", "END"};
    fields[e.at % fields.size()] = bad[e.at % fields.size()];
  }
  std::string line = std::to_string(e.number) + ":";
  if (e.depth > 0) line += " " + std::string(static_cast<size_t>(e.depth - 1), ' ') + "->";
  for (const std::string& field : fields) line += gap + field;
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in = fuzz::Bytes(data, size);

  // Any text: at most one lock a line, whatever it holds.
  {
    const File& asked = kFiles[size % kFileCount];
    const dev_t dev = makedev(asked.major_number, asked.minor_number);
    const std::vector<ProcLock> held = platform::LocksHeldOn(in, dev, asked.inode);
    size_t lines = 1;
    for (const char c : in) lines += c == '\n';
    FUZZ_CHECK(held.size() <= lines);
  }

  const File& asked = kFiles[fuzz::TakeByte(in) % kFileCount];
  std::string text;
  std::vector<ProcLock> expected;
  size_t number = 0;
  while (in.size() >= 4) {
    const uint8_t a = fuzz::TakeByte(in), b = fuzz::TakeByte(in), c = fuzz::TakeByte(in), d = fuzz::TakeByte(in);
    Entry e;
    e.depth = a % 4 == 3 ? 1 + (a >> 2) % 3 : 0;  // a waiter below the lock before it
    if (e.depth == 0 || number == 0) ++number;
    e.number = number;
    e.lock_class = (a >> 4) % 5;
    e.mandatory = a & 0x40;
    e.exclusive = a & 0x80;
    e.pid = kPids[b % 7];
    e.file = (b >> 3) % kFileCount;
    e.spaces = 1 + (c & 1) + (c & 2);
    e.damage = (c >> 2) % 8 < 5 ? 0 : (c >> 2) % 8 - 4;
    e.at = d;
    const size_t noise = std::min<size_t>(d % 32, in.size());
    text += Render(e, in.substr(0, noise)) + "\n";
    if (e.damage == 3) in.remove_prefix(noise);

    const File& file = kFiles[e.file];
    if (e.damage == 0 && e.depth == 0 && e.lock_class < 3 && file.major_number == asked.major_number &&
        file.minor_number == asked.minor_number && file.inode == asked.inode) {
      ProcLock lock;
      lock.lock_class = e.lock_class == 0   ? ProcLockClass::kFlock
                        : e.lock_class == 1 ? ProcLockClass::kPosix
                                            : ProcLockClass::kOfd;
      lock.exclusive = e.exclusive;
      if (e.pid > 0) lock.pid = e.pid;
      expected.push_back(lock);
    }
  }
  const dev_t dev = makedev(asked.major_number, asked.minor_number);
  FUZZ_CHECK(platform::LocksHeldOn(text, dev, asked.inode) == expected);
  // The last line needs no line end.
  if (!text.empty()) {
    text.pop_back();
    FUZZ_CHECK(platform::LocksHeldOn(text, dev, asked.inode) == expected);
  }
  return 0;
}
