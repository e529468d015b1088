// The host of the reports: it refuses every change, and refuses what the
// real host would refuse before it.
#include "dos/read_only_host_fs.h"

#include <cerrno>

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
  ASSERT_EQ(looking.Open(tree.Path("mine.dat"), HostOpen::kReadWrite, &fd), 0);
  size_t put = 0;
  EXPECT_EQ(looking.Write(fd, "x", 1, &put), EROFS);
  char buf[8];
  size_t got = 0;
  EXPECT_EQ(looking.Read(fd, buf, sizeof buf, &got), 0);
  EXPECT_EQ(std::string(buf, got), "mine");
  EXPECT_EQ(looking.Close(fd), 0);

  EXPECT_EQ(looking.Open(tree.Path("theirs.dat"), HostOpen::kReadWrite, &fd), EACCES);
  EXPECT_EQ(looking.Open(tree.Path("gone.dat"), HostOpen::kReadWrite, &fd), ENOENT);
  ASSERT_EQ(looking.Open(tree.Path("theirs.dat"), HostOpen::kRead, &fd), 0);
  EXPECT_EQ(looking.Close(fd), 0);

  EXPECT_EQ(looking.Unlink(tree.Path("mine.dat")), EROFS);
  EXPECT_EQ(looking.Rename(tree.Path("mine.dat"), tree.Path("new.dat")), EROFS);
  EXPECT_EQ(looking.Mkdir(tree.Path("dir")), EROFS);
  EXPECT_EQ(looking.CreateLock(tree.Path("mine.daX"), "lock", &fd), EROFS);
  EXPECT_EQ(tree.Files(),
            (std::vector<std::pair<std::string, std::string>>{{"mine.dat", "mine"}, {"theirs.dat", "theirs"}}));
}

}  // namespace
