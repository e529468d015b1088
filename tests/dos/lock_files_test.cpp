// What a look at a lock file tells a waiter: whether somebody holds it,
// and, when nobody does, whether nobody can (a lock of the kit whose
// holder has ended, anything from before the machine started) or that
// cannot be told (another program's lock).
#include "dos/lock_files.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "machine.h"

namespace {

using platform::DosError;
using platform::LockLook;
using testing_support::HeldFile;
using testing_support::Machine;

TEST(LockFilesTest, ALookTellsWhyNobodyHoldsALock) {
  const std::string kKitLock = "HOTK lock: upgrade, process 99999 on testhost\r\n";
  const struct {
    const char* what;
    const char* content;  // nullptr: no lock file
    bool held;
    bool before_boot;
    LockLook::Verdict verdict;
  } cases[] = {
      {"no lock file", nullptr, false, false, LockLook::kGone},
      {"a lock of the kit, held", kKitLock.c_str(), true, false, LockLook::kHeld},
      {"a lock of the kit whose holder has ended", kKitLock.c_str(), false, false, LockLook::kHolderGone},
      {"a lock of the kit from before the machine started", kKitLock.c_str(), false, true, LockLook::kBeforeBoot},
      {"another program's lock, held", "LORDCFG.EXE node 3\r\n", true, false, LockLook::kHeld},
      {"another program's lock, held since before the machine started", "", true, true, LockLook::kHeld},
      {"another program's lock from before the machine started", "", false, true, LockLook::kBeforeBoot},
      {"another program's lock that nobody holds", "", false, false, LockLook::kUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.tree.MakeDir("LORD");
    std::optional<HeldFile> holder;
    if (c.content != nullptr) {
      m.tree.Put("LORD/3rdparty.daX", c.content);
      if (c.held) holder.emplace(m.tree.Path("LORD/3rdparty.daX"));
      if (c.before_boot) {
        platform::HostStat st;
        ASSERT_EQ(m.fs.Lstat(m.tree.Path("LORD/3rdparty.daX"), &st), 0);
        m.fs.set_boot_time(st.ctime_ns + 1);
      }
    }
    LockLook look;
    ASSERT_EQ(m.dos->locks().Look("C:\\LORD\\3rdparty.daX", &look), DosError::kOk);
    EXPECT_EQ(look.verdict, c.verdict);
  }
}

}  // namespace
