// What the board's own user can do to a run of root between any two of its
// calls: at the k-th call that names an entry of a directory the run works
// in, one name the run touches is swapped (a directory for the user's link
// to a directory outside the board, a file for another user's file, a file
// for the user's link to a file only root may read). Whatever the moment,
// nothing outside the board changes, content never lands in a file more
// open than the one it came from, and the run ends: done, or with a clear
// runtime error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "bbs.h"
#include "kit/records.h"
#include "machine.h"
#include "setup/addon_entry.h"
#include "setup/game_dir.h"
#include "setup/setup_options.h"
#include "upgrade/upgrade_flow.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

constexpr uid_t kBoardUser = 4242;  // the BBS's own user: the board is its
constexpr uid_t kOtherUser = 4343;  // somebody else on the machine
const std::string kSecret = "ROOT ONLY: the key of the machine";

std::string Config(const std::string& lord, size_t size) {
  kit::ConfigRecord r;
  r.SetLordPath(lord);
  r.SetSysopName("SYSOP");
  r.SetGszPath("C:\\GSZ.EXE");
  return std::string(reinterpret_cast<const char*>(r.bytes.data()), size);
}

// Everything of the board becomes the board user's, as a board that user
// keeps has it.
void GiveToBoardUser(const TempTree& t) {
  for (const auto& e : fs::recursive_directory_iterator(t.root())) {
    if (!e.is_symlink()) ::lchown(e.path().c_str(), kBoardUser, kBoardUser);
  }
  ::lchown(t.root().c_str(), kBoardUser, kBoardUser);
}

// Outside the board: a directory of root's and a file only root may read.
struct Outside {
  TempTree tree;
  Outside() {
    tree.MakeDir("rootdir");
    tree.Put("rootdir/keep", "root's");
    tree.Put("secret", kSecret);
    ::chmod(tree.Path("secret").c_str(), 0600);
  }
  std::vector<std::pair<std::string, std::string>> Files() const { return tree.Files(); }
};

struct Operation {
  const char* name;
  std::function<void(const TempTree&, const Outside&)> prepare;
  std::function<void(Machine&)> run;
  std::vector<std::string> dirs;   // directories the run works in
  std::vector<std::string> files;  // files it reads or replaces (or makes)
};

void Board(const TempTree& t, const Outside&) {
  t.Put("LORD/3rdparty.dat", Crlf({"Call C:\\OTHER\\GO.BAT", "`2Other"}));
  t.Put("LORD/Lognow.txt", Crlf({"n1", "n2", "n3", "n4", "n5"}));
  t.Put("DOORS/KORV/Korv1/Korvane.Cfg", Config("C:\\LORD\\", kit::ConfigRecord::kSize));
}

void RunSetup(Machine& m, uint8_t game, std::initializer_list<int> keys, const std::function<void(setup::State&)>& op) {
  m.term.Keys(keys);
  setup::State s = SetupStateFor(m, game);
  op(s);
}

std::vector<Operation> Operations() {
  return {
      {"install",
       Board,
       [](Machine& m) { RunSetup(m, 1, {'k'}, setup::InstallAddOn); },
       {"LORD", "DOORS/KORV/Korv1"},
       {"LORD/3rdparty.dat", "LORD/Lognow.txt"}},
      // LORD's news is root's link to a file only root may read: what is
      // read through it takes that file's access, whatever stands at the
      // name by the time the new file is made.
      {"install with the news a link of root's to a root-only file",
       [](const TempTree& t, const Outside& o) {
         Board(t, o);
         fs::remove(t.Path("LORD/Lognow.txt"));
         fs::create_symlink(o.tree.Path("secret"), t.Path("LORD/Lognow.txt"));
       },
       [](Machine& m) { RunSetup(m, 1, {'k'}, setup::InstallAddOn); },
       {},
       {"LORD/Lognow.txt"}},
      {"uninstall",
       [](const TempTree& t, const Outside& o) {
         Board(t, o);
         t.Put("LORD/3rdparty.dat", Crlf({"x", "Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E 1", kTitle, "y"}));
       },
       [](Machine& m) { RunSetup(m, 1, {'k'}, setup::UninstallAddOn); },
       {"LORD", "DOORS/KORV/Korv1"},
       {"LORD/3rdparty.dat"}},
      {"Setup Options on a new game",
       Board,
       [](Machine& m) {
         RunSetup(m, 2, {key::kEnter, key::kEnter, key::kEnter}, [](setup::State& s) {
           setup::EnsureGameDir(s);
           bool done = false;
           setup::SetupOptions(s, done);
         });
       },
       {"DOORS/KORV/KORV2"},  // made where none stood: the name DOS stores
       {"DOORS/KORV/KORV2/KORVANE.CFG"}},
      {"upgrade",
       [](const TempTree& t, const Outside&) {
         t.Put("LORD/3rdparty.dat", Crlf({"x", "C:\\DOORS\\KORV\\Korvane /N* /E 1", "y"}));
         t.Put("DOORS/KORV/Korv1/Korvane.Cfg", Config("C:\\LORD", 777));
         t.Put("DOORS/KORV/Korv1/Players.Krv", std::string(2 * 325, 'p'));
       },
       [](Machine& m) {
         m.term.Type("y");
         upgrade::RunUpgrade(*m.dos);
       },
       {"LORD", "DOORS/KORV/Korv1"},
       {"LORD/3rdparty.dat", "DOORS/KORV/Korv1/Korvane.Cfg", "DOORS/KORV/Korv1/Players.Krv"}},
  };
}

enum class Swap { kDirForLink, kFileForOthers, kFileForLinkToSecret };

const char* SwapName(Swap s) {
  switch (s) {
    case Swap::kDirForLink: return "the directory swapped for the user's link to a directory outside";
    case Swap::kFileForOthers: return "the file swapped for another user's file";
    case Swap::kFileForLinkToSecret: return "the file swapped for the user's link to a file only root reads";
  }
  return "";
}

// Puts the swap at `rel` of the board: what stood there moves aside
// (inside the board), and the user's entry takes the name.
void DoSwap(const TempTree& board, const Outside& outside, const std::string& rel, Swap swap) {
  const std::string at = board.Path(rel);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(at))) fs::rename(at, at + ".moved", ec);
  switch (swap) {
    case Swap::kDirForLink:
      fs::create_directory_symlink(outside.tree.Path("rootdir"), at, ec);
      ::lchown(at.c_str(), kBoardUser, kBoardUser);
      break;
    case Swap::kFileForOthers:
      board.Put(rel, "theirs\r\n");
      ::chmod(at.c_str(), 0666);
      ::lchown(at.c_str(), kOtherUser, kOtherUser);
      break;
    case Swap::kFileForLinkToSecret:
      fs::create_symlink(outside.tree.Path("secret"), at, ec);
      ::lchown(at.c_str(), kBoardUser, kBoardUser);
      break;
  }
}

GuardedEnd RunGuarded(Machine& m, const Operation& op) {
  return testing_support::RunGuarded(m, [&] { op.run(m); });
}

// A file as a look tells it: its inode and the moment it was made (an
// inode number freed by a removal comes back at once for a new file).
using FileId = std::pair<uint64_t, int64_t>;

// What a look at the board has seen: the files that somebody but root
// could open at some moment (a handle opened then reads what is written
// later), and the versions of them already read.
struct Looks {
  std::set<FileId> peeked;
  std::set<std::tuple<FileId, uint64_t, int64_t>> read;
};

// A file in the directories `dirs` that holds root's secret and that
// somebody but root may open now, or could at an earlier look, as "path,
// mode, owner"; empty when there is none.
std::string OpenSecretIn(const std::vector<std::string>& dirs, Looks& looks) {
  std::error_code ec;
  for (const std::string& dir : dirs) {
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      struct statx sx;
      if (::statx(AT_FDCWD, e.path().c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0 ||
          !S_ISREG(sx.stx_mode)) {
        continue;
      }
      const FileId id{sx.stx_ino, int64_t{sx.stx_btime.tv_sec} * 1000000000 + sx.stx_btime.tv_nsec};
      const bool open_now = sx.stx_uid != 0 || (sx.stx_mode & 077) != 0;
      if (open_now) looks.peeked.insert(id);
      if (!looks.peeked.contains(id)) continue;
      const int64_t mtime = int64_t{sx.stx_mtime.tv_sec} * 1000000000 + sx.stx_mtime.tv_nsec;
      if (!looks.read.emplace(id, sx.stx_size, mtime).second) continue;
      if (TempTree::ReadFile(e.path()).find(kSecret) == std::string::npos) continue;
      char mode[8];
      std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(sx.stx_mode & 0777));
      return e.path().string() + ", mode " + mode + ", owner " + std::to_string(sx.stx_uid) +
             (open_now ? "" : ", open to others at an earlier moment");
    }
  }
  return "";
}

// The calls of a clean run that name an entry of `dir` (or `dir` itself).
int CallsIn(const Operation& op, const std::string& dir) {
  Machine m;
  Outside outside;
  op.prepare(m.tree, outside);
  GiveToBoardUser(m.tree);
  int calls = 0;
  const std::string root = m.tree.Path(dir);
  m.fs.on_call = [&](const std::string& path) { calls += path == root || path.starts_with(root + "/"); };
  EXPECT_FALSE(RunGuarded(m, op).hung) << op.name;
  return calls;
}

// One swap at one name of one operation, at every moment in turn.
struct Race {
  size_t op;
  std::string rel;
  Swap swap;
};

std::vector<Race> Races() {
  std::vector<Race> races;
  const std::vector<Operation> ops = Operations();
  for (size_t i = 0; i < ops.size(); ++i) {
    for (const auto& d : ops[i].dirs) races.push_back({i, d, Swap::kDirForLink});
    for (const auto& f : ops[i].files) {
      races.push_back({i, f, Swap::kFileForOthers});
      races.push_back({i, f, Swap::kFileForLinkToSecret});
    }
  }
  return races;
}

// Each race is a case of its own, so that they run side by side.
class RaceTest : public testing::TestWithParam<size_t> {};

TEST_P(RaceTest, WhatTheBoardsUserSwapsAtAnyMomentLeaksNothingAndChangesNothingOutside) {
  if (::geteuid() != 0) GTEST_SKIP() << "the races of a board user against root need root";
  const Race race = Races().at(GetParam());
  const Operation op = Operations().at(race.op);
  {
    const std::vector<std::pair<std::string, Swap>> swaps = {{race.rel, race.swap}};
    for (const auto& [rel, swap] : swaps) {
      const std::string dir = rel.substr(0, rel.find_last_of('/') == std::string::npos ? 0 : rel.find_last_of('/'));
      const int calls = CallsIn(op, swap == Swap::kDirForLink ? rel : dir);
      ASSERT_GT(calls, 0) << op.name << ": " << rel;
      for (int k = 1; k <= calls; ++k) {
        const std::string where =
            std::string(op.name) + ": " + SwapName(swap) + " at " + rel + ", call " + std::to_string(k);
        Machine m;
        Outside outside;
        op.prepare(m.tree, outside);
        GiveToBoardUser(m.tree);
        const auto outside_before = outside.Files();
        const std::string root = m.tree.Path(swap == Swap::kDirForLink ? rel : dir);
        int seen = 0;
        std::string leaked;
        Looks looks;
        std::vector<std::string> dirs;  // where the run makes new files
        for (const auto& f : op.files) dirs.push_back(fs::path(m.tree.Path(f)).parent_path());
        m.fs.on_call = [&](const std::string& path) {
          // At every moment the run works where it makes new files.
          const bool there = std::any_of(dirs.begin(), dirs.end(),
                                         [&](const std::string& d) { return path == d || path.starts_with(d + "/"); });
          if (there && leaked.empty()) leaked = OpenSecretIn(dirs, looks);
          if ((path == root || path.starts_with(root + "/")) && ++seen == k) DoSwap(m.tree, outside, rel, swap);
        };
        const GuardedEnd o = RunGuarded(m, op);
        m.fs.on_call = nullptr;
        ASSERT_FALSE(o.hung) << where;
        if (o.end && o.end->code != 0) {
          EXPECT_TRUE(o.end->text.starts_with("Runtime error ")) << where << ": " << o.end->text;
          EXPECT_GT(o.end->text.find('\n'), 0u) << where << ": no note";
        }
        EXPECT_EQ(outside.Files(), outside_before) << where << ": a file outside the board changed";
        struct stat st;
        ASSERT_EQ(::stat(outside.tree.Path("secret").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << where;
        // Root's secret may stand only in a file as closed as its own, at
        // any moment of the run and after it.
        if (leaked.empty()) leaked = OpenSecretIn(dirs, looks);
        EXPECT_EQ(leaked, "") << where;
      }
    }
  }
}

// "upgrade_LORD3rdpartydat_FileForOthers"
std::string RaceName(const testing::TestParamInfo<size_t>& info) {
  const Race race = Races().at(info.param);
  const char* kinds[] = {"DirForLink", "FileForOthers", "FileForLinkToSecret"};
  const std::vector<std::string> parts = {Operations().at(race.op).name, race.rel, kinds[static_cast<int>(race.swap)]};
  std::string name;
  for (const std::string& part : parts) {
    if (!name.empty()) name += '_';
    for (char c : part) {
      if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Swaps, RaceTest, testing::Range<size_t>(0, Races().size()), RaceName);

}  // namespace
