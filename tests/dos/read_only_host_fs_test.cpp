// The host of the reports: it refuses every change, and refuses what the
// real host would refuse before it.
#include "dos/read_only_host_fs.h"

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

#include "forwarding_host_fs.h"
#include "host/posix_host_fs.h"
#include "machine.h"

namespace {

using namespace platform;
using testing_support::TempTree;

// The real host, where the running user may not write one chosen file (as
// for a file of another user that DOS calls writable).
class NotWritable final : public testing_support::ForwardingHostFs {
 public:
  NotWritable(HostFs& inner, std::string name) : ForwardingHostFs(inner), name_(std::move(name)) {}
  // The match is on the name alone, whatever the directory. A match gives EACCES without asking
  // the wrapped host; other names get that host's own answer.
  int MayWrite(int dir, const std::string& n) override {
    return n == name_ ? EACCES : ForwardingHostFs::MayWrite(dir, n);
  }

 private:
  std::string name_;
};

// Three hosts are stacked: looking wraps real, which wraps posix on a temporary tree. An error
// that would come from the real host must therefore pass through looking unchanged, while a change
// the real host would allow ends in EROFS.
TEST(ReadOnlyHostFsTest, RefusesChangesAndTheOpensTheHostWouldRefuse) {
  TempTree tree;
  tree.Put("mine.dat", "mine");
  tree.Put("theirs.dat", "theirs");
  PosixHostFs posix;
  NotWritable real(posix, "theirs.dat");
  ReadOnlyHostFs looking(real);
  int dir = -1;
  ASSERT_EQ(looking.OpenRoot(tree.root(), &dir), 0);

  int fd = -1;
  // Opening for read and write succeeds on a file the user may write; the refusal comes only at
  // the Write below, and the same descriptor can still be read.
  ASSERT_EQ(looking.Open(dir, "mine.dat", HostOpen::kReadWrite, false, &fd), 0);
  size_t put = 0;
  EXPECT_EQ(looking.Write(fd, "x", 1, &put), EROFS);
  char buf[8];
  size_t got = 0;
  EXPECT_EQ(looking.Read(fd, buf, sizeof buf, &got), 0);
  // The buffer has no terminating zero, so got, here 4, bounds the text.
  EXPECT_EQ(std::string(buf, got), "mine");
  EXPECT_EQ(looking.Close(fd), 0);

  // EACCES, not EROFS: the caller sees the real host's reason. A missing file likewise gives
  // ENOENT, as kReadWrite does not create it.
  EXPECT_EQ(looking.Open(dir, "theirs.dat", HostOpen::kReadWrite, false, &fd), EACCES);
  EXPECT_EQ(looking.Open(dir, "gone.dat", HostOpen::kReadWrite, false, &fd), ENOENT);
  // Only writing is denied for this file, so a plain read open passes.
  ASSERT_EQ(looking.Open(dir, "theirs.dat", HostOpen::kRead, false, &fd), 0);
  EXPECT_EQ(looking.Close(fd), 0);

  // Every call of the seam that changes something, each on what the real
  // host would change.
  ASSERT_EQ(looking.Open(dir, "mine.dat", HostOpen::kRead, false, &fd), 0);
  HostStat mine;
  ASSERT_EQ(looking.StatAt(dir, "mine.dat", false, &mine), 0);
  int sub = -1;
  const struct {
    const char* call;
    std::function<int()> change;
  } changes[] = {
      {"Open kCreateExclusive", [&] { return looking.Open(dir, "new.dat", HostOpen::kCreateExclusive, false, &fd); }},
      {"Open kCreateOwned", [&] { return looking.Open(dir, "new.dat", HostOpen::kCreateOwned, false, &fd); }},
      {"Write", [&] { return looking.Write(fd, "x", 1, &put); }},
      {"Sync", [&] { return looking.Sync(fd); }},
      {"Sync of the directory", [&] { return looking.Sync(dir); }},
      {"CopyAccess", [&] { return looking.CopyAccess(dir, fd); }},
      {"SetMode", [&] { return looking.SetMode(fd, 0666); }},
      {"Unlink", [&] { return looking.Unlink(dir, "mine.dat"); }},
      {"UnlinkSeen", [&] { return looking.UnlinkSeen(dir, "mine.dat", mine); }},
      {"Mkdir", [&] { return looking.Mkdir(dir, "dir", &sub); }},
      {"Rename", [&] { return looking.Rename(dir, "mine.dat", dir, "new.dat", true); }},
      {"Rename, never replacing", [&] { return looking.Rename(dir, "mine.dat", dir, "new.dat", false); }},
      {"Link", [&] { return looking.Link(dir, "mine.dat", dir, "mine.daX"); }},
      {"HoldLock", [&] { return looking.HoldLock(fd); }},
      {"MarkForExit", [&] { return looking.MarkForExit(dir, "mine.dat", fd, false); }},
  };
  // The lambdas capture fd by reference, and the two creating opens take its address as their
  // output. It is put back before each call, so that Write, Sync or HoldLock always gets the open
  // file, and the final Close uses this copy.
  const int open_fd = fd;
  for (const auto& c : changes) {
    fd = open_fd;
    EXPECT_EQ(c.change(), EROFS) << c.call;
  }
  looking.StartWriteback(open_fd);
  looking.UnmarkForExit("mine.dat", mine);
  // HoldLock above gives EROFS on the same descriptor, but asking about a lock changes nothing and
  // is let through.
  EXPECT_EQ(looking.ProbeLock(open_fd), 0) << "a look at a lock is a query";
  EXPECT_EQ(looking.Close(open_fd), 0);
  EXPECT_EQ(looking.Close(dir), 0);
  // Names and contents are compared after all the calls, so a leftover new.dat, a missing mine.dat
  // or a written "x" would show even if the call had returned EROFS.
  EXPECT_EQ(tree.Files(),
            (std::vector<std::pair<std::string, std::string>>{{"mine.dat", "mine"}, {"theirs.dat", "theirs"}}));
}

}  // namespace
