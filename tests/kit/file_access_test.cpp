// Who may read and write a file after the kit has rewritten it: every
// rewritten file keeps the owner, group, permissions and ACL of the file it
// replaces, whoever runs the program and whatever its umask, so that LORD,
// running as its own user, keeps writing its files; an entry made where
// none stood takes the owner and group of its directory.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "../upgrade/upgrade_files.h"
#include "bbs.h"
#include "kit/files.h"
#include "kit/locks.h"
#include "machine.h"
#include "setup/addon_entry.h"
#include "setup/config.h"
#include "setup/game_dir.h"
#include "setup/launcher.h"
#include "setup/news.h"
#include "upgrade/convert_config.h"
#include "upgrade/convert_entry.h"
#include "upgrade/convert_players.h"

namespace {

using namespace testing_support;
using namespace upgrade_testing;
using platform::Dos;
namespace fs = std::filesystem;

constexpr uid_t kBbsUser = 4242;   // LORD's own user, who owns the board's files
constexpr gid_t kBbsGroup = 4243;  // the board's shared group
constexpr uid_t kAclUser = 4244;   // a user the ACL lets write
constexpr uid_t kMember = 4245;    // a sysop account in the board's group
constexpr uid_t kStranger = 4246;  // a user in no group of the board's

// The access ACL as the kernel keeps it: a version, then (tag, permissions,
// id) entries in the order of their tags.
std::string AclBlob(const std::vector<std::tuple<uint16_t, uint16_t, uint32_t>>& entries) {
  std::string blob(4, '\0');
  blob[0] = 2;
  for (const auto& [tag, perm, id] : entries) {
    char e[8];
    std::memcpy(e, &tag, 2);
    std::memcpy(e + 2, &perm, 2);
    std::memcpy(e + 4, &id, 4);
    blob.append(e, 8);
  }
  return blob;
}
// rw- for the owner, the named user, the group and the mask; nothing for others.
const std::string kBoardAcl =
    AclBlob({{0x01, 6, ~0u}, {0x02, 6, kAclUser}, {0x04, 6, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}});

struct Access {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
  std::string acl;  // empty: none
  bool operator==(const Access&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Access& a) {
  return out << a.uid << ":" << a.gid << " " << std::oct << a.mode << std::dec << (a.acl.empty() ? "" : " +acl");
}

Access AccessOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  Access a{st.st_uid, st.st_gid, st.st_mode & 07777, ""};
  char buf[256];
  const ssize_t n = ::lgetxattr(path.c_str(), "system.posix_acl_access", buf, sizeof buf);
  if (n > 0) a.acl.assign(buf, static_cast<size_t>(n));
  return a;
}

// Gives `path` to LORD's user and the board's group with the ACL, which
// makes its permissions 0660.
bool GiveToBoard(const std::string& path) {
  if (::chown(path.c_str(), kBbsUser, kBbsGroup) != 0) return false;
  if (::chmod(path.c_str(), 0640) != 0) return false;
  return ::setxattr(path.c_str(), "system.posix_acl_access", kBoardAcl.data(), kBoardAcl.size(), 0) == 0;
}

// Runs `work` in a child process as `uid` (the user's own group `uid`,
// and the board's group when `in_board_group`) under `mask`; root stays
// root. The exit code of the program that `work` runs, 0 when it returns.
int RunAs(uid_t uid, bool in_board_group, mode_t mask, const std::function<void()>& work) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::umask(mask);
    if (uid != 0) {
      const gid_t groups[] = {kBbsGroup};
      if (::setgroups(in_board_group ? 1 : 0, groups) != 0 || ::setresgid(uid, uid, uid) != 0 ||
          ::setresuid(uid, uid, uid) != 0) {
        ::_exit(201);
      }
    }
    try {
      work();
    } catch (const ProgramEnded& end) {
      std::fprintf(stderr, "%s", end.text.c_str());
      ::_exit(end.code);
    } catch (...) {
      ::_exit(202);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 203;
}

// The board: LORD's list and news, game 1 set up, game 2 left by version
// 1.0, every file LORD's user's and writable by the board's group, every
// directory open to every user (the directories' permissions are not what
// is tried here).
void BuildBoard(Machine& m) {
  const std::string cfg1 = OldConfig("C:\\LORD\\") + Field("Set Me!", 255);
  m.tree.Put("LORD/3rdparty.dat", Crlf({OldLine(2), kTitle}));
  m.tree.Put("LORD/Lognow.txt", Crlf({"1", "2", "3", "4", "5"}));
  m.tree.Put("DOORS/KORV/Korv1/Korvane.Cfg", cfg1);
  m.tree.Put("DOORS/KORV/Korv2/Korvane.Cfg", OldConfig("C:\\LORD"));
  m.tree.Put("DOORS/KORV/Korv2/Players.Krv", OldPlayer({}));
  m.tree.Put("DOORS/KORV/Go-HOTK.Bat", "old batch\r\n");
  for (const auto& e : fs::recursive_directory_iterator(m.tree.root())) {
    if (e.is_directory()) ::chmod(e.path().c_str(), 0777);
    if (e.is_regular_file() && ::chown(e.path().c_str(), kBbsUser, kBbsGroup) == 0) ::chmod(e.path().c_str(), 0660);
  }
  ::chmod(m.tree.root().c_str(), 0777);
}

struct Rewritten {
  const char* what;
  const char* file;  // what the operation writes
  const char* from;  // whose access it must take
  std::function<void(Dos&)> run;
};

const Rewritten kRewrites[] = {
    {"install: LORD's list", "LORD/3rdparty.dat", "LORD/3rdparty.dat",
     [](Dos& d) {
       setup::State s(d);
       s.GameNumber = 1;
       setup::ComputeGameDir(s);
       s.config.SetLordPath("C:\\LORD\\");
       setup::RewriteList(s, true);
     }},
    {"install: LORD's news", "LORD/Lognow.txt", "LORD/Lognow.txt",
     [](Dos& d) {
       setup::State s(d);
       s.config.SetLordPath("C:\\LORD\\");
       setup::PostNews(s);
     }},
    {"setup's save", "DOORS/KORV/Korv1/Korvane.Cfg", "DOORS/KORV/Korv1/Korvane.Cfg",
     [](Dos& d) {
       setup::State s(d);
       s.GameNumber = 1;
       setup::ComputeGameDir(s);
       setup::SetConfigDefaults(s);
       setup::SaveConfig(s);
     }},
    {"the launcher", "DOORS/KORV/Go-HOTK.Bat", "DOORS/KORV/Go-HOTK.Bat",
     [](Dos& d) {
       setup::State s(d);
       s.config.SetLordPath("C:\\LORD\\");
       setup::WriteLauncher(s);
     }},
    {"upgrade: LORD's list", "LORD/3rdparty.dat", "LORD/3rdparty.dat", [](Dos& d) { upgrade::ConvertEntry(d, 2); }},
    {"upgrade: a configuration", "DOORS/KORV/Korv2/Korvane.Cfg", "DOORS/KORV/Korv2/Korvane.Cfg",
     [](Dos& d) { upgrade_testing::ConvertConfigAlone(d, 2); }},
    {"upgrade: a player file", "DOORS/KORV/Korv2/PLAYER.KRV", "DOORS/KORV/Korv2/Players.Krv",
     [](Dos& d) { upgrade_testing::ConvertPlayersAlone(d, 2); }},
};

TEST(FileAccessTest, ARewrittenFileKeepsItsOwnerGroupPermissionsAndAcl) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give files to other users; this test needs to run as root";
  struct Runner {
    const char* who;
    uid_t uid;
    uid_t owner_after;  // who can keep the owner: root alone
  } runners[] = {{"root", 0, kBbsUser}, {"a sysop in the board's group", kMember, kMember}};
  for (const Rewritten& r : kRewrites) {
    for (const Runner& runner : runners) {
      for (const mode_t mask : {mode_t{000}, mode_t{077}}) {
        const std::string where =
            std::string(r.what) + ", run by " + runner.who + " with umask 0" + std::to_string(mask == 0 ? 0 : 77);
        Machine m;
        BuildBoard(m);
        if (!GiveToBoard(m.tree.Path(r.from))) GTEST_SKIP() << "the scratch file system keeps no ACLs";
        const std::string before = m.tree.Get(r.file);
        Access expected = AccessOf(m.tree.Path(r.from));
        expected.uid = runner.owner_after;
        ASSERT_EQ(RunAs(runner.uid, true, mask,
                        [&] {
                          Machine run(m);
                          r.run(*run.dos);
                        }),
                  0)
            << where;
        EXPECT_NE(m.tree.Get(r.file), before) << where << ": not rewritten";
        EXPECT_EQ(AccessOf(m.tree.Path(r.file)), expected) << where;
      }
    }
  }
}

// Every directory of the board is LORD's user's and the board's group's,
// without the set-group bit (so that a group the entry gets is given, not
// inherited), and open to every user.
void GiveDirectoriesToBoard(Machine& m) {
  ASSERT_EQ(::chown(m.tree.root().c_str(), kBbsUser, kBbsGroup), 0);
  for (const auto& e : fs::recursive_directory_iterator(m.tree.root())) {
    if (e.is_directory()) {
      ASSERT_EQ(::chown(e.path().c_str(), kBbsUser, kBbsGroup), 0);
      ASSERT_EQ(::chmod(e.path().c_str(), 0777), 0);
    }
  }
}

// Run as root in a tree that belongs to the board's user, an entry the
// programs make where none stood takes the owner and group of the
// directory it is made in, as far as the running user may give them (root
// both, a member of the board's group the group, anybody else neither);
// its permission bits are what the umask leaves.
TEST(FileAccessTest, ANewEntryTakesTheOwnerAndGroupOfItsDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give files to other users; this test needs to run as root";
  const struct {
    const char* what;
    const char* made;  // the entry made
    bool directory;
    std::function<void(Machine&)> clear;  // takes away what stood there
    std::function<void(Dos&)> run;
  } entries[] = {
      {"a game's directory", "DOORS/KORV/KORV3", true, [](Machine&) {},
       [](Dos& d) {
         setup::State s(d);
         s.GameNumber = 3;
         setup::ComputeGameDir(s);
         setup::EnsureGameDir(s);
       }},
      {"a first configuration", "DOORS/KORV/Korv4/KORVANE.CFG", false,
       [](Machine& m) { m.tree.MakeDir("DOORS/KORV/Korv4"); },
       [](Dos& d) {
         setup::State s(d);
         s.GameNumber = 4;
         setup::ComputeGameDir(s);
         setup::SetConfigDefaults(s);
         setup::SaveConfig(s);
       }},
      {"a first news file", "LORD/LOGNOW.TXT", false, [](Machine& m) { fs::remove(m.tree.Path("LORD/Lognow.txt")); },
       [](Dos& d) {
         setup::State s(d);
         s.config.SetLordPath("C:\\LORD\\");
         setup::PostNews(s);
       }},
      {"a first launcher", "DOORS/KORV/GO-HOTK.BAT", false,
       [](Machine& m) { fs::remove(m.tree.Path("DOORS/KORV/Go-HOTK.Bat")); },
       [](Dos& d) {
         setup::State s(d);
         s.config.SetLordPath("C:\\LORD\\");
         setup::WriteLauncher(s);
       }},
  };
  const struct {
    const char* who;
    uid_t uid;
    bool in_board_group;
    uid_t owner;  // the entry's owner and group after the run
    gid_t group;
  } runners[] = {
      {"root", 0, false, kBbsUser, kBbsGroup},
      {"a sysop in the board's group", kMember, true, kMember, kBbsGroup},
      {"a user in no group of the board's", kStranger, false, kStranger, kStranger},
  };
  for (const auto& e : entries) {
    for (const auto& runner : runners) {
      for (const mode_t mask : {mode_t{002}, mode_t{077}}) {
        const std::string where =
            std::string(e.what) + ", made by " + runner.who + " with umask 0" + (mask == 002 ? "02" : "77");
        Machine m;
        BuildBoard(m);
        e.clear(m);
        GiveDirectoriesToBoard(m);
        ASSERT_FALSE(fs::exists(m.tree.Path(e.made))) << where;
        ASSERT_EQ(RunAs(runner.uid, runner.in_board_group, mask,
                        [&] {
                          Machine run(m);
                          e.run(*run.dos);
                        }),
                  0)
            << where;
        const mode_t mode = (e.directory ? 0777 : 0666) & ~mask;
        EXPECT_EQ(AccessOf(m.tree.Path(e.made)), (Access{runner.owner, runner.group, mode, ""})) << where;
        EXPECT_EQ(fs::is_directory(m.tree.Path(e.made)), e.directory) << where;
      }
    }
  }
}

// A lock file lives as long as the work it guards and keeps the running
// user's owner. One that a run by root left when it was killed (0644, in
// a directory of the board's) is broken by the next run as the board's own
// user at once: its removal is the directory's business, not the file's.
TEST(FileAccessTest, ALockThatRootLeftGoesWithTheBoardsUsersRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "the test runs the program as another user; it needs to run as root";
  Machine m;
  BuildBoard(m);
  GiveDirectoriesToBoard(m);
  ::chmod(m.tree.Path("DOORS/KORV/Korv1").c_str(), 0755);
  ASSERT_EQ(RunAs(0, false, 022,
                  [&] {
                    Machine run(m);
                    kit::AcquireLock(*run.dos, "C:\\DOORS\\KORV\\Korv1\\Korvane.Cfg");
                    ::_exit(0);  // killed while it holds the lock
                  }),
            0);
  ASSERT_EQ(AccessOf(m.tree.Path("DOORS/KORV/Korv1/KORVANE.CFX")), (Access{0, 0, 0644, ""}));
  EXPECT_EQ(RunAs(kBbsUser, true, 022,
                  [&] {
                    Machine run(m);
                    kRewrites[2].run(*run.dos);
                    if (run.clock.slept_ms() != 0) ::_exit(210);  // it waited for a holder that is gone
                  }),
            0);
  EXPECT_FALSE(fs::exists(m.tree.Path("DOORS/KORV/Korv1/KORVANE.CFX")));
}

// Content read through a link never lands in a file more open than the
// file it came from; a file with no predecessor is made as a new file is.
TEST(FileAccessTest, ContentReadThroughALinkStaysAsClosedAsItsFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "the test gives files to root alone; it needs to run as root";
  Machine m;
  BuildBoard(m);
  TempTree outside;
  outside.Put("list", m.tree.Get("LORD/3rdparty.dat"));
  ::chmod(outside.Path("list").c_str(), 0600);
  fs::remove(m.tree.Path("LORD/3rdparty.dat"));
  fs::create_symlink(outside.Path("list"), m.tree.Path("LORD/3rdparty.dat"));
  fs::remove(m.tree.Path("DOORS/KORV/Go-HOTK.Bat"));
  ASSERT_EQ(RunAs(0, false, 000,
                  [&] {
                    Machine run(m);
                    kRewrites[0].run(*run.dos);
                    kRewrites[3].run(*run.dos);
                  }),
            0);
  EXPECT_EQ(AccessOf(m.tree.Path("LORD/3rdparty.dat")), (Access{0, 0, 0600, ""}));
  EXPECT_EQ(AccessOf(m.tree.Path("DOORS/KORV/GO-HOTK.BAT")), (Access{0, 0, 0666, ""}));
  EXPECT_EQ(AccessOf(outside.Path("list")).mode, 0600u);  // the file behind the link is left alone
}

// A file the running user may not write (DOS would call it writable: its
// owner may) is not replaced by one of that user's own: runtime error 5.
TEST(FileAccessTest, AFileTheUserMayNotWriteIsNotReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "the test runs the program as another user; it needs to run as root";
  Machine m;
  BuildBoard(m);
  ASSERT_EQ(::chown(m.tree.Path("LORD/3rdparty.dat").c_str(), kBbsUser, kBbsGroup), 0);
  ::chmod(m.tree.Path("LORD/3rdparty.dat").c_str(), 0644);
  const std::string before = m.tree.Get("LORD/3rdparty.dat");
  EXPECT_EQ(RunAs(kStranger, false, 022,
                  [&] {
                    Machine run(m);
                    kRewrites[0].run(*run.dos);
                  }),
            5);
  EXPECT_EQ(m.tree.Get("LORD/3rdparty.dat"), before);
  EXPECT_EQ(AccessOf(m.tree.Path("LORD/3rdparty.dat")), (Access{kBbsUser, kBbsGroup, 0644, ""}));
  std::vector<std::string> left;
  for (const auto& [rel, bytes] : m.tree.Files()) {
    if (rel.starts_with("LORD/") && rel != "LORD/3rdparty.dat" && rel != "LORD/Lognow.txt") left.push_back(rel);
  }
  EXPECT_EQ(left, std::vector<std::string>{});
}

}  // namespace
