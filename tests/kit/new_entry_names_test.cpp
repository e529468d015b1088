// The host names of what the programs make. An entry made where none stood
// takes the name DOS itself stores for it, its letters a to z in capitals
// (a DOS emulator finds an entry made outside it under that name whatever
// the age of its listing of the directory, and under no other); the new
// files a rewrite makes beside it are named after it. An entry that stands
// keeps its own name, whatever its case, and gets no twin beside it. What
// the programs say and write keeps its words.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../upgrade/upgrade_files.h"
#include "bbs.h"
#include "kit/locks.h"
#include "machine.h"
#include "setup/addon_entry.h"
#include "setup/config.h"
#include "setup/game_dir.h"
#include "setup/launcher.h"
#include "setup/news.h"
#include "upgrade/convert_players.h"

namespace {

using namespace testing_support;
using namespace upgrade_testing;
using platform::Dos;
namespace fs = std::filesystem;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The entries of the directory `dir` whose names answer to the DOS name
// `name` (ASCII letters in any case), sorted.
std::vector<std::string> Answering(const TempTree& t, const std::string& dir, const std::string& name) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(t.Path(dir))) {
    const std::string n = e.path().filename();
    if (Upper(n) == Upper(name)) out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct Made {
  const char* what;
  std::function<void(const TempTree&)> prepare;  // the board without the entry
  std::string dir;                               // where the entry goes
  std::string name;                              // the host name it gets: DOS's
  bool directory;
  std::string standing;  // as the entry stands on a board of before ("" where none can stand)
  std::string before;    // what a file that stands holds before the run
  std::function<void(Machine&)> run;
};

void Lord(const TempTree& t) { t.Put("LORD/3rdparty.dat", Crlf({"Call C:\\OTHER\\GO.BAT", "`2Other"})); }

setup::State StateOf(Machine& m, uint8_t game) { return SetupStateFor(m, game); }

const std::vector<Made>& Table() {
  static const std::vector<Made> table = {
      {"a lock file", Lord, "LORD", "3RDPARTY.DAX", false, "", "",
       [](Machine& m) { kit::AcquireLock(*m.dos, "C:\\LORD\\3rdparty.dat"); }},
      {"a first news file", Lord, "LORD", "LOGNOW.TXT", false, "Lognow.txt", Crlf({"1", "2", "3", "4", "5"}),
       [](Machine& m) {
         setup::State s = StateOf(m, 1);
         setup::PostNews(s);
       }},
      {"a first list at an uninstall",
       [](const TempTree& t) {
         t.MakeDir("LORD");
         t.MakeDir("DOORS/KORV/Korv1");
       },
       "LORD", "3RDPARTY.DAT", false, "3rdparty.dat", Crlf({"Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E 1", kTitle}),
       [](Machine& m) {
         m.term.Push('k');
         setup::State s = StateOf(m, 1);
         setup::UninstallAddOn(s);
       }},
      {"a game's directory", [](const TempTree& t) { t.MakeDir("DOORS/KORV"); }, "DOORS/KORV", "KORV2", true, "Korv2",
       "",
       [](Machine& m) {
         setup::State s = StateOf(m, 2);
         setup::EnsureGameDir(s);
       }},
      {"a first configuration", [](const TempTree& t) { t.MakeDir("DOORS/KORV/Korv4"); }, "DOORS/KORV/Korv4",
       "KORVANE.CFG", false, "Korvane.Cfg", std::string(1033, 'c'),
       [](Machine& m) {
         setup::State s = StateOf(m, 4);
         setup::SetConfigDefaults(s);
         setup::SaveConfig(s);
       }},
      {"the launcher batch", [](const TempTree& t) { t.MakeDir("DOORS/KORV"); }, "DOORS/KORV", "GO-HOTK.BAT", false,
       "Go-HOTK.Bat", "old batch\r\n",
       [](Machine& m) {
         setup::State s = StateOf(m, 1);
         setup::WriteLauncher(s);
       }},
      {"a 1.5 player file",
       [](const TempTree& t) {
         Lord(t);
         t.Put(GameRel(2) + "Korvane.Cfg", OldConfig("C:\\LORD"));
         t.Put(GameRel(2) + "Players.Krv", OldPlayer({}));
       },
       "DOORS/KORV/Korv2", "PLAYER.KRV", false, "Player.Krv", "an older 1.5 file",
       [](Machine& m) { upgrade_testing::ConvertPlayersAlone(*m.dos, 2); }},
  };
  return table;
}

// The host paths (relative to the tree) of every counted operation of the
// run, and how it ended.
struct Recorded {
  std::vector<std::string> paths;
  std::optional<ProgramEnded> end;
};
Recorded RunRecorded(Machine& m, const Made& c) {
  Recorded r;
  const std::string root = m.tree.root() + "/";
  m.fs.on_op = [&](const std::string&, const std::string& path) {
    if (path.starts_with(root)) r.paths.push_back(path.substr(root.size()));
  };
  r.end = m.Run([&](Dos&) { c.run(m); });
  m.fs.on_op = nullptr;
  return r;
}

// The new files a run made in `dir` for the entry: each named after `name`
// (name + ".$$$<process>.<n>"), and none after any other spelling of it.
void ExpectNewFilesNamedAfter(const Recorded& r, const std::string& dir, const std::string& name,
                              const std::string& where) {
  int seen = 0;
  for (const std::string& p : r.paths) {
    if (!p.starts_with(dir + "/")) continue;
    const std::string n = p.substr(dir.size() + 1);
    if (!Upper(n).starts_with(Upper(name) + ".$$$")) continue;
    ++seen;
    EXPECT_TRUE(n.starts_with(name + ".$$$")) << where << ": a new file " << n;
  }
  EXPECT_GT(seen, 0) << where << ": no new file seen";
}

TEST(NewEntryNamesTest, WhatARunMakesWhereNoneStoodTakesTheNameDosStores) {
  for (const Made& c : Table()) {
    Machine m;
    c.prepare(m.tree);
    ASSERT_EQ(Answering(m.tree, c.dir, c.name), std::vector<std::string>{}) << c.what;
    const Recorded r = RunRecorded(m, c);
    ASSERT_FALSE(r.end) << c.what << ": " << r.end->text;
    EXPECT_EQ(Answering(m.tree, c.dir, c.name), std::vector<std::string>{c.name}) << c.what;
    EXPECT_EQ(fs::is_directory(m.tree.Path(c.dir + "/" + c.name)), c.directory) << c.what;
    // A lock is made whole under a name of its own, a file's new content in
    // a new file beside it: both after the name DOS stores.
    if (!c.directory) ExpectNewFilesNamedAfter(r, c.dir, c.name, c.what);
    for (const auto& [path, bytes] : m.tree.Files()) {
      EXPECT_EQ(path.find(".$$$"), std::string::npos) << c.what << ": " << path << " left";
    }
  }
}

// The entry stands already, in lower case, as boards of before spell it, or
// in capitals: it is rewritten (or used) under that very name, its new
// files are named after it, and no second entry of its DOS name appears.
TEST(NewEntryNamesTest, AnEntryThatStandsKeepsItsNameInAnyCase) {
  for (const Made& c : Table()) {
    if (c.standing.empty()) continue;  // a lock that stands is another program's (LockTwinTest)
    for (const std::string& spelling : {Lower(c.standing), c.standing, c.name}) {
      const std::string where = std::string(c.what) + " standing as " + spelling;
      Machine m;
      c.prepare(m.tree);
      const std::string rel = c.dir + "/" + spelling;
      if (c.directory) {
        m.tree.MakeDir(rel);
      } else {
        m.tree.Put(rel, c.before);
      }
      const Recorded r = RunRecorded(m, c);
      ASSERT_FALSE(r.end) << where << ": " << r.end->text;
      EXPECT_EQ(Answering(m.tree, c.dir, c.name), std::vector<std::string>{spelling}) << where;
      EXPECT_EQ(fs::is_directory(m.tree.Path(rel)), c.directory) << where;
      if (c.directory) continue;
      EXPECT_NE(m.tree.Get(rel), c.before) << where << ": not rewritten";
      ExpectNewFilesNamedAfter(r, c.dir, spelling, where);
    }
  }
}

// Only the host's names change: the entry a run makes holds the words it
// held before, and the launch line and the batch name the batch and the
// game directories as they always did.
TEST(NewEntryNamesTest, TheWordsWrittenStayAsTheyWere) {
  Machine m;
  m.tree.Put("LORD/3rdparty.dat", "");
  m.term.Push('k');
  auto end = m.Run([&](Dos&) {
    setup::State s = StateOf(m, 2);
    setup::EnsureGameDir(s);
    setup::InstallAddOn(s);
    setup::WriteLauncher(s);
  });
  ASSERT_FALSE(end) << end->text;
  EXPECT_TRUE(m.tree.Exists("DOORS/KORV/KORV2"));
  EXPECT_EQ(m.tree.Get("LORD/3rdparty.dat"), Crlf({"Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E 2", kTitle}));
  const std::string bat = m.tree.Get("DOORS/KORV/GO-HOTK.BAT");
  EXPECT_TRUE(bat.starts_with("@Echo Off\r\n\r\nCD C:\\DOORS\\KORV\\\r\n")) << bat;
  EXPECT_NE(bat.find("\r\nCall Korv%3\\ICONS.BAT\r\n"), std::string::npos) << bat;
  EXPECT_EQ(m.tree.Get("LORD/LOGNOW.TXT").substr(0, 28), "`2  The Daily Happenings....");
}

}  // namespace
