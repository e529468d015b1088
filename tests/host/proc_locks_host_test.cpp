// The locks of this very machine: a flock that this process takes is what
// the kernel's /proc/locks shows on the file, and is gone from it when it
// is given back.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/proc_locks.h"
#include "machine.h"

namespace {

using platform::LocksHeldOn;
using platform::ProcLock;
using platform::ProcLockClass;

// The locks held on the file, each once: the kernel writes /proc/locks a
// piece at a time while other processes take and give back locks, so a
// lock may be listed twice when the list moves between two pieces.
std::vector<ProcLock> HeldOnce(const std::string& text, dev_t dev, ino_t ino) {
  std::vector<ProcLock> out;
  for (const ProcLock& lock : LocksHeldOn(text, dev, ino)) {
    if (std::find(out.begin(), out.end(), lock) == out.end()) out.push_back(lock);
  }
  return out;
}

std::string ProcLocksText() {
  std::ifstream in("/proc/locks", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ProcLocksHostTest, AFlockHeldIsListedOnItsFileUntilItIsGivenBack) {
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "this machine has no /proc/locks";
  testing_support::TempTree tree;
  tree.Put("Korvane.LCK", "HOTK lock: test\r\n");
  const int fd = ::open(tree.Path("Korvane.LCK").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  const std::vector<ProcLock> none;

  EXPECT_EQ(HeldOnce(ProcLocksText(), st.st_dev, st.st_ino), none);
  for (const int how : {LOCK_EX, LOCK_SH}) {
    ASSERT_EQ(::flock(fd, how | LOCK_NB), 0);
    const std::vector<ProcLock> held = {{ProcLockClass::kFlock, how == LOCK_EX, ::getpid()}};
    EXPECT_EQ(HeldOnce(ProcLocksText(), st.st_dev, st.st_ino), held) << ProcLocksText();
    ASSERT_EQ(::flock(fd, LOCK_UN), 0);
    EXPECT_EQ(HeldOnce(ProcLocksText(), st.st_dev, st.st_ino), none);
  }
  ::close(fd);
}

}  // namespace
