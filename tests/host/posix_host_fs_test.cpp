// The real host's lock files and exit marks, on real files in a scratch
// tree: who holds a file, removing the very entry a waiter saw, and the
// files removed when a signal ends the program, however many there are,
// by the process that made them only.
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

using platform::HostLockProbe;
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
    HostLockProbe probe;
    ASSERT_EQ(host.ProbeLock(lock, &probe), 0) << c.what;
    EXPECT_EQ(probe.held, c.held) << c.what;
    EXPECT_EQ(probe.content, "LORDCFG.EXE node 3") << c.what;
  }
  int fd = -1;
  ASSERT_EQ(host.HoldLock(lock, &fd), 0);
  HostLockProbe probe;
  ASSERT_EQ(host.ProbeLock(lock, &probe), 0);
  EXPECT_EQ(probe.held, EWOULDBLOCK) << "held by HoldLock";
  int second = -1;
  EXPECT_EQ(host.HoldLock(lock, &second), EWOULDBLOCK) << "somebody holds it already";
  ASSERT_EQ(host.Close(fd), 0);
  ASSERT_EQ(host.ProbeLock(lock, &probe), 0);
  EXPECT_EQ(probe.held, 0) << "let go with its handle";
  fs::create_symlink(lock, t.Path("link"));
  EXPECT_NE(host.HoldLock(t.Path("link"), &fd), 0) << "never through a link";
}

// A break removes the very entry the waiter saw, and only while nobody
// holds it; whatever stands at the name otherwise stays there, and no name
// that the break used on the way is left behind.
TEST(PosixLockTest, RemoveLockTakesOnlyTheEntrySeen) {
  // Another lock made at the name since the look: a new entry, moved in.
  const auto another_lock = [](const TempTree& t) {
    fs::remove(t.Path("lock"));
    t.Put("other", "theirs");
    fs::rename(t.Path("other"), t.Path("lock"));
  };
  struct Case {
    const char* what;
    bool unheld;
    std::function<void(const TempTree&)> meanwhile;  // after the look
    int err;
    std::vector<std::string> left;
  } cases[] = {
      {"the entry seen", false, [](const TempTree&) {}, 0, {}},
      {"the entry seen, nobody holding it", true, [](const TempTree&) {}, 0, {}},
      {"another lock made at the name since", false, another_lock, ESTALE, {"lock"}},
      {"another lock made at the name since, of the kit", true, another_lock, ESTALE, {"lock"}},
      {"written since", false, [](const TempTree& t) { t.Put("lock", "theirs"); }, ESTALE, {"lock"}},
      {"gone since", false, [](const TempTree& t) { fs::remove(t.Path("lock")); }, ESTALE, {}},
  };
  for (const Case& c : cases) {
    TempTree t;
    PosixHostFs host;
    t.Put("lock", "");
    HostStat seen;
    ASSERT_EQ(host.Lstat(t.Path("lock"), &seen), 0);
    c.meanwhile(t);
    EXPECT_EQ(host.RemoveLock(t.Path("lock"), seen, c.unheld), c.err) << c.what;
    EXPECT_EQ(Names(t), c.left) << c.what;
    if (!c.left.empty()) {
      EXPECT_EQ(t.Get("lock"), "theirs") << c.what;
    }
  }
  // Held again since the look: it stays.
  TempTree t;
  PosixHostFs host;
  t.Put("lock", "HOTK lock: setup, process 1 on bbs\r\n");
  HostStat seen;
  ASSERT_EQ(host.Lstat(t.Path("lock"), &seen), 0);
  HeldFile holder(t.Path("lock"));
  EXPECT_EQ(host.RemoveLock(t.Path("lock"), seen, true), EWOULDBLOCK);
  EXPECT_EQ(Names(t), std::vector<std::string>{"lock"});
  // A link is removed itself, never what it leads to.
  t.Put("target", "kept");
  fs::create_symlink(t.Path("target"), t.Path("link"));
  ASSERT_EQ(host.Lstat(t.Path("link"), &seen), 0);
  EXPECT_EQ(host.RemoveLock(t.Path("link"), seen, false), 0);
  EXPECT_EQ(Names(t), (std::vector<std::string>{"lock", "target"}));
  EXPECT_EQ(t.Get("target"), "kept");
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
    for (size_t i = 0; i < made.size(); ++i) {
      int fd = -1;
      const int err = i < kFiles ? host.Open(made[i], HostOpen::kCreateOwned, &fd)
                                 : host.CreateLock(made[i], "HOTK lock: test\r\n", &fd);
      if (err != 0) _exit(200);
      if (i < kFiles && host.Close(fd) != 0) _exit(201);
    }
    for (size_t i = 0; i < made.size(); i += 7) host.UnmarkForExit(made[i]);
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
    auto make = [&](const std::string& name) {
      int fd = -1;
      if (host.Open(t.Path(name + ".new"), HostOpen::kCreateOwned, &fd) != 0 || host.Close(fd) != 0) _exit(200);
      if (host.CreateLock(t.Path(name + ".loX"), "HOTK lock: test\r\n", &fd) != 0) _exit(201);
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
