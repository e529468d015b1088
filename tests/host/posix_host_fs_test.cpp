// The real host's primitives on real files in a scratch tree: who holds a
// file, removing the very entry a waiter saw, entries reached only in the
// directory handed, and the files removed when a signal ends the program,
// however many there are, by the process that made them only.
#include "host/posix_host_fs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "machine.h"

namespace {

using platform::HostOpen;
using platform::HostStat;
using platform::PosixHostFs;
using testing_support::HeldFile;
using testing_support::TempTree;
namespace fs = std::filesystem;

// The names in the tree, sorted.
std::vector<std::string> Names(const TempTree& t) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(t.root())) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

// Any holder of the host's lock, shared or exclusive, is a holder; a file
// nobody holds has none, and neither has one whose holder let go.
TEST(PosixLockTest, ProbeTellsOfAnyHolder) {
  TempTree t;
  PosixHostFs host;
  t.Put("lock", "LORDCFG.EXE node 3");
  const std::string lock = t.Path("lock");
  int dir = -1;
  ASSERT_EQ(host.OpenRoot(t.root(), &dir), 0);
  int look = -1;
  ASSERT_EQ(host.Open(dir, "lock", HostOpen::kRead, false, &look), 0);
  struct Case {
    const char* what;
    std::function<std::optional<HeldFile>()> hold;
    int held;
  } cases[] = {
      {"nobody", [] { return std::nullopt; }, 0},
      {"an exclusive holder", [&] { return std::make_optional<HeldFile>(lock); }, EWOULDBLOCK},
      {"a shared holder", [&] { return std::make_optional<HeldFile>(lock, true); }, EWOULDBLOCK},
  };
  for (const Case& c : cases) {
    std::optional<HeldFile> holder = c.hold();
    EXPECT_EQ(host.ProbeLock(look), c.held) << c.what;
  }
  int fd = -1;
  ASSERT_EQ(host.Open(dir, "lock", HostOpen::kRead, false, &fd), 0);
  ASSERT_EQ(host.HoldLock(fd), 0);
  EXPECT_EQ(host.ProbeLock(look), EWOULDBLOCK) << "held by HoldLock";
  EXPECT_EQ(host.HoldLock(look), EWOULDBLOCK) << "somebody holds it already";
  ASSERT_EQ(host.Close(fd), 0);
  EXPECT_EQ(host.ProbeLock(look), 0) << "let go with its handle";
  fs::create_symlink(lock, t.Path("link"));
  EXPECT_EQ(host.Open(dir, "link", HostOpen::kRead, false, &fd), ELOOP) << "never through a link";
  ASSERT_EQ(host.Close(look), 0);
  ASSERT_EQ(host.Close(dir), 0);
}

// The removal of the entry seen removes that very entry; whatever stands
// at the name otherwise stays there, and no name that the removal used on
// the way is left behind.
TEST(PosixHostFsTest, UnlinkSeenTakesOnlyTheEntrySeen) {
  // Another file made at the name since the look: a new entry, moved in.
  const auto another = [](const TempTree& t) {
    fs::remove(t.Path("lock"));
    t.Put("other", "theirs");
    fs::rename(t.Path("other"), t.Path("lock"));
  };
  struct Case {
    const char* what;
    std::function<void(const TempTree&)> meanwhile;  // after the look
    int err;
    std::vector<std::string> left;
  } cases[] = {
      {"the entry seen", [](const TempTree&) {}, 0, {}},
      {"another file made at the name since", another, ESTALE, {"lock"}},
      {"written since", [](const TempTree& t) { t.Put("lock", "theirs"); }, ESTALE, {"lock"}},
      {"gone since", [](const TempTree& t) { fs::remove(t.Path("lock")); }, ESTALE, {}},
  };
  for (const Case& c : cases) {
    TempTree t;
    PosixHostFs host;
    t.Put("lock", "");
    int dir = -1;
    ASSERT_EQ(host.OpenRoot(t.root(), &dir), 0);
    HostStat seen;
    ASSERT_EQ(host.StatAt(dir, "lock", false, &seen), 0);
    c.meanwhile(t);
    EXPECT_EQ(host.UnlinkSeen(dir, "lock", seen), c.err) << c.what;
    EXPECT_EQ(Names(t), c.left) << c.what;
    if (!c.left.empty()) {
      EXPECT_EQ(t.Get("lock"), "theirs") << c.what;
    }
    ASSERT_EQ(host.Close(dir), 0);
  }
  // A link is removed itself, never what it leads to.
  TempTree t;
  PosixHostFs host;
  int dir = -1;
  ASSERT_EQ(host.OpenRoot(t.root(), &dir), 0);
  t.Put("target", "kept");
  fs::create_symlink(t.Path("target"), t.Path("link"));
  HostStat seen;
  ASSERT_EQ(host.StatAt(dir, "link", false, &seen), 0);
  EXPECT_EQ(host.UnlinkSeen(dir, "link", seen), 0);
  EXPECT_EQ(Names(t), (std::vector<std::string>{"target"}));
  EXPECT_EQ(t.Get("target"), "kept");
  ASSERT_EQ(host.Close(dir), 0);
}

// A walk never leaves the directory it was handed, and is never led
// through a link it did not ask to follow; a directory made is opened as
// the one made.
TEST(PosixHostFsTest, EntriesAreReachedOnlyInTheirDirectory) {
  TempTree t;
  PosixHostFs host;
  t.MakeDir("d");
  t.Put("d/file", "x");
  fs::create_symlink(t.Path("d"), t.Path("link"));
  int dir = -1;
  ASSERT_EQ(host.OpenRoot(t.root(), &dir), 0);
  int sub = -1;
  EXPECT_EQ(host.OpenDir(dir, "link", false, &sub), ELOOP);
  EXPECT_EQ(host.OpenDir(dir, "d/..", false, &sub), EINVAL);
  HostStat st;
  for (const char* name : {"", ".", "..", "d/file"}) {
    EXPECT_EQ(host.StatAt(dir, name, false, &st), EINVAL) << name;
    EXPECT_EQ(host.Open(dir, name, HostOpen::kRead, true, &sub), EINVAL) << name;
    EXPECT_EQ(host.Unlink(dir, name), EINVAL) << name;
  }
  EXPECT_EQ(host.OpenDir(dir, "d/file", true, &sub), EINVAL);
  ASSERT_EQ(host.OpenDir(dir, "link", true, &sub), 0) << "followed where asked";
  ASSERT_EQ(host.Close(sub), 0);
  ASSERT_EQ(host.Mkdir(dir, "made", &sub), 0);
  HostStat made, seen;
  ASSERT_EQ(host.Fstat(sub, &made), 0);
  ASSERT_EQ(host.StatAt(dir, "made", false, &seen), 0);
  EXPECT_TRUE(made.SameFile(seen));
  ASSERT_EQ(host.Close(sub), 0);
  EXPECT_EQ(host.Mkdir(dir, "made", &sub), EEXIST);
  ASSERT_EQ(host.Close(dir), 0);
}

// The files to remove at a signal that ends the program are never too
// many to be marked: a program that has made thousands of new files and
// lock files is ended by a signal, and all of them go but those whose
// marks were taken off, or whose name another file has taken since.
TEST(ExitMarkTest, EveryOwnedFileIsRemovedAtASignalHoweverMany) {
  TempTree t;
  constexpr size_t kFiles = 3000;
  constexpr size_t kLocks = 40;
  std::vector<std::string> made;
  for (size_t i = 0; i < kFiles; ++i) made.push_back(t.Path("new." + std::to_string(i)));
  for (size_t i = 0; i < kLocks; ++i) made.push_back(t.Path("lock." + std::to_string(i) + "X"));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(ready[0]);
    PosixHostFs host;
    int dir = -1;
    if (host.OpenRoot(t.root(), &dir) != 0) _exit(199);
    for (size_t i = 0; i < made.size(); ++i) {
      int fd = -1;
      const std::string name = fs::path(made[i]).filename();
      int err = host.Open(dir, name, i < kFiles ? HostOpen::kCreateOwned : HostOpen::kCreateExclusive, false, &fd);
      if (err == 0 && i >= kFiles) err = host.MarkForExit(dir, name, fd, true);
      if (err != 0) _exit(200);
      if (i % 7 == 0) {
        HostStat st;
        if (host.Fstat(fd, &st) != 0) _exit(203);
        host.UnmarkForExit(name, st);
      }
      if (i < kFiles && host.Close(fd) != 0) _exit(201);
    }
    if (write(ready[1], "r", 1) != 1) _exit(202);
    for (;;) pause();
  }
  close(ready[1]);
  char r = 0;
  const bool marked = read(ready[0], &r, 1) == 1;
  close(ready[0]);
  std::set<std::string> stay;
  for (size_t i = 0; i < made.size(); i += 7) stay.insert(fs::path(made[i]).filename());
  if (marked) {
    t.Put("other", "another file at the name");
    fs::rename(t.Path("other"), made[1]);
    stay.insert(fs::path(made[1]).filename());
  }
  kill(pid, marked ? SIGTERM : SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(marked) << "the child could not make its files: status " << status;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(t.root())) left.insert(e.path().filename());
  EXPECT_EQ(left, stay);
}

// A child made by fork inherits its parent's exit marks with its memory:
// a signal that ends the child removes the files the child made itself,
// and none of its parent's, which go when a signal ends the parent.
TEST(ExitMarkTest, AChildMadeByForkRemovesOnlyItsOwnFiles) {
  TempTree t;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(ready[0]);
    PosixHostFs host;
    int dir = -1;
    if (host.OpenRoot(t.root(), &dir) != 0) _exit(199);
    auto make = [&](const std::string& name) {
      int fd = -1;
      if (host.Open(dir, name + ".new", HostOpen::kCreateOwned, false, &fd) != 0 || host.Close(fd) != 0) _exit(200);
      if (host.Open(dir, name + ".loX", HostOpen::kCreateExclusive, false, &fd) != 0 ||
          host.MarkForExit(dir, name + ".loX", fd, true) != 0) {
        _exit(201);
      }
    };
    make("parent");
    const pid_t child = fork();
    if (child < 0) _exit(202);
    if (child == 0) {
      make("child");
      raise(SIGTERM);
      _exit(203);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM) _exit(204);
    if (write(ready[1], "r", 1) != 1) _exit(205);
    for (;;) pause();
  }
  close(ready[1]);
  char r = 0;
  const bool child_ended = read(ready[0], &r, 1) == 1;
  close(ready[0]);
  const std::vector<std::string> after_child = Names(t);
  kill(pid, child_ended ? SIGTERM : SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(child_ended) << "status " << status;
  EXPECT_EQ(after_child, (std::vector<std::string>{"parent.loX", "parent.new"}));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  EXPECT_EQ(Names(t), std::vector<std::string>{});
}

}  // namespace
