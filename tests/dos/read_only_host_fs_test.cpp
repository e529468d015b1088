// The host of the reports: it refuses every change, and refuses what the
// real host would refuse before it.
#include "dos/read_only_host_fs.h"

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

#include "host/posix_host_fs.h"
#include "machine.h"

namespace {

using namespace platform;
using testing_support::TempTree;

// The real host, where the running user may not write one chosen file (as
// for a file of another user that DOS calls writable).
class NotWritable final : public ForwardingHostFs {
 public:
  NotWritable(HostFs& inner, std::string path) : ForwardingHostFs(inner), path_(std::move(path)) {}
  // Only the one path, compared as an exact string, is refused. Open is not overridden here, so an
  // EACCES from an open of that file can only come from a caller that asked MayWrite first.
  int MayWrite(const std::string& p) override { return p == path_ ? EACCES : ForwardingHostFs::MayWrite(p); }

 private:
  std::string path_;
};

TEST(ReadOnlyHostFsTest, RefusesChangesAndTheOpensTheHostWouldRefuse) {
  TempTree tree;
  tree.Put("mine.dat", "mine");
  tree.Put("theirs.dat", "theirs");
  PosixHostFs posix;
  NotWritable real(posix, tree.Path("theirs.dat"));
  ReadOnlyHostFs looking(real);

  int fd = -1;
  // An open for writing succeeds where the real host would allow it. The refusal comes at the
  // write, and the descriptor still reads from the start: 4 of the 8 bytes asked for, "mine".
  ASSERT_EQ(looking.Open(tree.Path("mine.dat"), HostOpen::kReadWrite, &fd), 0);
  size_t put = 0;
  EXPECT_EQ(looking.Write(fd, "x", 1, &put), EROFS);
  char buf[8];
  size_t got = 0;
  EXPECT_EQ(looking.Read(fd, buf, sizeof buf, &got), 0);
  EXPECT_EQ(std::string(buf, got), "mine");
  EXPECT_EQ(looking.Close(fd), 0);

  // The host's own reason wins over EROFS: EACCES for a file that may not be written, ENOENT for
  // one that is not there.
  EXPECT_EQ(looking.Open(tree.Path("theirs.dat"), HostOpen::kReadWrite, &fd), EACCES);
  EXPECT_EQ(looking.Open(tree.Path("gone.dat"), HostOpen::kReadWrite, &fd), ENOENT);
  ASSERT_EQ(looking.Open(tree.Path("theirs.dat"), HostOpen::kRead, &fd), 0);
  EXPECT_EQ(looking.Close(fd), 0);

  // Every call of the seam that changes something, each on what the real
  // host would change.
  ASSERT_EQ(looking.Open(tree.Path("mine.dat"), HostOpen::kRead, &fd), 0);
  HostStat mine;
  ASSERT_EQ(looking.Lstat(tree.Path("mine.dat"), &mine), 0);
  // The lambdas capture by reference, so each uses the value fd has when it is called, not when
  // the table is built.
  const struct {
    const char* call;
    std::function<int()> change;
  } changes[] = {
      {"Open kCreateExclusive", [&] { return looking.Open(tree.Path("new.dat"), HostOpen::kCreateExclusive, &fd); }},
      {"Open kCreateOwned", [&] { return looking.Open(tree.Path("new.dat"), HostOpen::kCreateOwned, &fd); }},
      {"Write", [&] { return looking.Write(fd, "x", 1, &put); }},
      {"Sync", [&] { return looking.Sync(fd); }},
      {"CopyAccess", [&] { return looking.CopyAccess(tree.Path("theirs.dat"), fd); }},
      {"Unlink", [&] { return looking.Unlink(tree.Path("mine.dat")); }},
      {"Mkdir", [&] { return looking.Mkdir(tree.Path("dir")); }},
      {"Rename", [&] { return looking.Rename(tree.Path("mine.dat"), tree.Path("new.dat")); }},
      {"SyncDir", [&] { return looking.SyncDir(tree.root()); }},
      {"CreateLock", [&] { return looking.CreateLock(tree.Path("mine.daX"), "lock", &fd); }},
      {"RemoveLock", [&] { return looking.RemoveLock(tree.Path("mine.dat"), mine, false); }},
      {"HoldLock", [&] { return looking.HoldLock(tree.Path("mine.dat"), &fd); }},
  };
  // Several calls are handed &fd and could overwrite it. The copy restores it before each call, so
  // that Write, Sync and CopyAccess get the open file whatever ran before, and the Close below
  // ends the right one.
  const int open_fd = fd;
  for (const auto& c : changes) {
    fd = open_fd;
    EXPECT_EQ(c.change(), EROFS) << c.call;
  }
  // These two give no result to check here; the comparison of the tree at the end covers them too.
  looking.StartWriteback(open_fd);
  looking.UnmarkForExit(tree.Path("mine.dat"));
  EXPECT_EQ(looking.Close(open_fd), 0);
  HostLockProbe probe;
  ASSERT_EQ(looking.ProbeLock(tree.Path("mine.dat"), &probe), 0) << "a look at a lock is a query";
  EXPECT_EQ(probe.held, 0);
  // An EROFS alone does not prove that nothing happened. A created new.dat or mine.daX would be an
  // extra pair here, an unlinked or renamed mine.dat a missing one.
  EXPECT_EQ(tree.Files(),
            (std::vector<std::pair<std::string, std::string>>{{"mine.dat", "mine"}, {"theirs.dat", "theirs"}}));
}

}  // namespace
