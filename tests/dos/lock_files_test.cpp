// What a look at a lock file tells a waiter: whether somebody holds it,
// and, when nobody does, whether nobody can (a lock of the kit whose
// holder has ended, anything from before the machine started) or that
// cannot be told (another program's lock).
#include "dos/lock_files.h"

#include <cerrno>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "forwarding_host_fs.h"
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

namespace {

// A file system without hard links (FAT, some network file systems): the
// lock file cannot be made whole under a name of its own and linked into
// place, so it is made at its name directly; it still names its holder and
// is held, and it goes when it is given back.
class NoHardLinks final : public testing_support::ForwardingHostFs {
 public:
  using ForwardingHostFs::ForwardingHostFs;
  int Link(int, const std::string&, int, const std::string&) override { return EPERM; }
};

TEST(LockFilesTest, WithoutHardLinksALockIsMadeAtItsName) {
  Machine m;
  m.tree.MakeDir("LORD");
  NoHardLinks no_links(m.fs);
  platform::DosFiles files(no_links, m.fs, m.files->drives(), *platform::ParseDosPath("C:\\", {}));
  platform::LockFiles locks(files, "setup");
  ASSERT_EQ(locks.Take("C:\\LORD\\3rdparty.daX"), DosError::kOk);
  std::vector<std::string> names;
  for (const auto& [rel, bytes] : m.tree.Files()) names.push_back(rel);
  ASSERT_EQ(names.size(), 1u) << "no name of its own is left";
  EXPECT_TRUE(m.tree.Get(names[0]).starts_with("HOTK lock: setup, process ")) << names[0];
  LockLook look;
  ASSERT_EQ(locks.Look("C:\\LORD\\3rdparty.daX", &look), DosError::kOk);
  EXPECT_EQ(look.verdict, LockLook::kHeld);
  EXPECT_EQ(locks.Take("C:\\LORD\\3rdparty.daX"), DosError::kFileExists);
  ASSERT_EQ(locks.Give("C:\\LORD\\3rdparty.daX"), DosError::kOk);
  EXPECT_TRUE(m.tree.Files().empty());
}

}  // namespace
