// upgrade --dry-run against the run itself: on each board, the dry run
// first, then the real run on the same tree. What the report says the run
// converts is what the run changes, the failure it names first is the one
// the run ends with, line for line, and a report without a failure means
// "All done!".
#include "upgrade/dry_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "kit/locks.h"
#include "upgrade_files.h"

namespace {

using namespace testing_support;
using namespace upgrade_testing;
using Tree = std::map<std::string, std::string>;
using upgrade::Finding;

Tree Snapshot(const TempTree& tree) {
  Tree t;
  for (auto& [path, bytes] : tree.Files()) t[path] = bytes;
  return t;
}

// The dry run of the machine's board, and its report's text.
struct Rehearsed {
  upgrade::DryRun run;
  std::string report;
};

Rehearsed DryRunOf(Machine& m) {
  Rehearsed r;
  std::string ignored;
  EXPECT_EQ(m.Report(
                [&](platform::Dos& d, std::string&) {
                  r.run = upgrade::RehearseUpgrade(d);
                  return 0;
                },
                ignored),
            0);
  EXPECT_EQ(m.Report(upgrade::ReportDryRun, r.report), 0);
  return r;
}

// How many times `part` stands in `text`.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

const Player kAnn{.name = "Ann", .seed = 5}, kBob{.name = "Bob", .small = 9, .seed = 50};
const std::string kCfg = OldConfig("C:\\LORD");

// A 1.0 game of C:\LORD: its configuration, and its players when it has any.
void OldGame(const TempTree& t, int n, const std::string& lord = "C:\\LORD", bool players = true) {
  t.Put(GameRel(n) + "Korvane.Cfg", OldConfig(lord, "SYSOP " + std::to_string(n), n + 1));
  if (players) t.Put(GameRel(n) + "Players.Krv", OldPlayer(kAnn) + OldPlayer(kBob));
}
// A 1.5 game: its configuration and its player file.
void NewGame(const TempTree& t, int n) {
  t.Put(GameRel(n) + "Korvane.Cfg", NewConfig(OldConfig("C:\\LORD", "NEW", n + 1)));
  t.Put(GameRel(n) + "Player.Krv", NewPlayer(kAnn));
}
// LORD's list with these lines, each followed by the add-on's title.
std::string List(const std::vector<std::string>& lines) {
  std::string list = "Call C:\\DOORS\\XMAS\\XMAS.BAT /N*\r\n";
  for (const std::string& line : lines) list += line + "\r\n" + kTitle + "\r\n";
  return list;
}

struct Board {
  const char* what;
  std::function<void(Machine&)> build;
  int ends_in_sweep;  // the sweep of the first failure; 0: the run ends with "All done!"
  int ends_at_game;
  std::vector<std::string> says;  // what the report's text holds
};

const Board kBoards[] = {
    {"1.0 games with their lines",
     [](Machine& m) {
       for (int n : {0, 1, 2}) OldGame(m.tree, n, "C:\\LORD", n != 1);
       m.tree.Put(kList, List({OldLine(0), OldLine(1), OldLine(2)}));
     },
     0,
     0,
     {"A run would convert 8 files or lines and pass over 0, then end with \"All done!\"."}},
    {"a mix of 1.0 and 1.5 games",
     [](Machine& m) {
       NewGame(m.tree, 0);
       OldGame(m.tree, 1);
       m.tree.Put(GameRel(3) + "Player.Krv", NewPlayer(kBob));
       m.tree.MakeDir(GameRel(4));
       m.tree.Put(kList, List({NewLine(0), OldLine(1)}));
     },
     0,
     0,
     {"Configuration: already in the layout of 1.5; passed over.", "No file of the add-on; nothing to do.",
      "A run would convert 3 files or lines and pass over 1, then end with \"All done!\"."}},
    {"an odd-sized player file",
     [](Machine& m) {
       OldGame(m.tree, 0);
       OldGame(m.tree, 1);
       m.tree.Put(GameRel(1) + "Players.Krv", std::string(700, 'x'));
       m.tree.Put(kList, List({OldLine(0), OldLine(1)}));
     },
     2,
     1,
     {"Player file: a run ends here, with:", "Not reached by the run: 2 conversions and 0 failures more."}},
    {"a missing LORD directory",
     [](Machine& m) {
       OldGame(m.tree, 0);
       OldGame(m.tree, 1, "C:\\NOLORD");
       OldGame(m.tree, 2);
       m.tree.Put(kList, List({OldLine(0), OldLine(2)}));
     },
     1,
     1,
     {"there is no directory C:\\NOLORD"}},
    {"a read-only 1.0 configuration",
     [](Machine& m) {
       OldGame(m.tree, 0);
       OldGame(m.tree, 1);
       m.tree.SetReadOnly(GameRel(1) + "Korvane.Cfg", true);
       m.tree.Put(kList, List({OldLine(0), OldLine(1)}));
     },
     1,
     1,
     {"Not reached by the run: 3 conversions and 0 failures more."}},
    {"an odd-sized 1.0 configuration",
     [](Machine& m) {
       OldGame(m.tree, 0);
       m.tree.Put(GameRel(0) + "Korvane.Cfg", kCfg.substr(0, 700));
       m.tree.Put(kList, List({OldLine(0)}));
     },
     1,
     0,
     {"Not reached by the run: 1 conversion and 0 failures more."}},
    {"case twins of a player file",
     [](Machine& m) {
       OldGame(m.tree, 0);
       OldGame(m.tree, 1);
       m.tree.Put(GameRel(1) + "PLAYERS.KRV", OldPlayer(kBob));
       m.tree.Put(kList, List({OldLine(0), OldLine(1)}));
     },
     2,
     1,
     {"\"PLAYERS.KRV\" \"Players.Krv\""}},
    {"case twins of a game directory",
     [](Machine& m) {
       OldGame(m.tree, 0);
       OldGame(m.tree, 2);
       m.tree.Put("DOORS/KORV/KORV2/Korvane.Cfg", kCfg);
       m.tree.Put(kList, List({OldLine(0), OldLine(2)}));
     },
     1,
     2,
     {"\"KORV2\" \"Korv2\"", "Not reached by the run: 2 conversions and 0 failures more."}},
    {"two LORD lists on two drives",
     [](Machine& m) {
       m.MapDrive('D', "DRIVED");
       OldGame(m.tree, 0);
       OldGame(m.tree, 1, "D:\\LORD\\");
       OldGame(m.tree, 2);
       m.tree.Put(kList, List({OldLine(0), OldLine(2)}));
       m.tree.Put("DRIVED/LORD/3rdparty.dat", List({OldLine(1)}));
     },
     0,
     0,
     {"in D:\\LORD\\3rdparty.dat would become", "A run would convert 9 files or lines"}},
    {"a read-only list of two lists",
     [](Machine& m) {
       m.MapDrive('D', "DRIVED");
       OldGame(m.tree, 0);
       OldGame(m.tree, 1, "D:\\LORD");
       OldGame(m.tree, 2, "D:\\LORD");
       OldGame(m.tree, 3);
       m.tree.Put(kList, List({OldLine(0), OldLine(3)}));
       m.tree.Put("DRIVED/LORD/3rdparty.dat", List({OldLine(1), OldLine(2)}));
       m.tree.SetReadOnly("DRIVED/LORD/3rdparty.dat", true);
     },
     1,
     1,
     {"Launch line (the one rewrite of D:\\LORD\\3rdparty.dat for games 1 and 2): a run ends here, with:",
      "Launch line: it waits in the one rewrite of D:\\LORD\\3rdparty.dat, whose failure is told at game 1."}},
    {"a LORD directory that takes no new entry",
     [](Machine& m) {
       OldGame(m.tree, 0);
       m.tree.Put(kList, List({OldLine(0)}));
       m.fs.not_writable.insert(m.tree.Path("LORD"));
     },
     1,
     0,
     {"Making the lock file C:\\LORD\\3rdparty.daX"}},
    {"a game directory that takes no new entry",
     [](Machine& m) {
       OldGame(m.tree, 0);
       OldGame(m.tree, 1);
       m.tree.Put(kList, List({OldLine(0), OldLine(1)}));
       m.fs.not_writable.insert(m.tree.Path("DOORS/KORV/Korv1"));
     },
     2,
     1,
     {"Making the new file for C:\\DOORS\\KORV\\Korv1\\Player.Krv"}},
    {"only 1.5 files",
     [](Machine& m) {
       NewGame(m.tree, 0);
       NewGame(m.tree, 1);
       m.tree.Put(kList, List({NewLine(0), NewLine(1)}));
     },
     0,
     0,
     {"A run would convert 0 files or lines and pass over 2, then end with \"All done!\"."}},
    {"an empty board", [](Machine&) {}, 0, 0, {"0 game directories."}},
    // No line of the list changes, yet the run writes it anew with CR LF
    // line ends and without what follows its Ctrl-Z.
    {"a list of LF line ends and a Ctrl-Z",
     [](Machine& m) {
       NewGame(m.tree, 0);
       m.tree.Put(kList, "Call C:\\DOORS\\XMAS\\XMAS.BAT /N*\n`2The Christmas Tree\n\x1a\n");
     },
     0,
     0,
     {"Launch line: no 1.0 line in C:\\LORD\\3rdparty.dat; nothing to do.",
      "LORD's list: no line of C:\\LORD\\3rdparty.dat changes, but a run writes it anew all the same, as DOS "
      "text (every line ending in CR LF, nothing after a Ctrl-Z), so its bytes change.",
      "A run would convert 1 file or line and pass over 1"}},
    {"a list as DOS writes it",
     [](Machine& m) {
       NewGame(m.tree, 0);
       m.tree.Put(kList, List({}));
     },
     0,
     0,
     {"A run would convert 0 files or lines and pass over 1"}},
    {"a 1.0 line in other capitals",
     [](Machine& m) {
       OldGame(m.tree, 2, "C:\\LORD", false);
       m.tree.Put(kList, List({"C:\\DOORS\\KORV\\KORVANE /N* /E 2"}));
     },
     0,
     0,
     {"Launch line: \"C:\\DOORS\\KORV\\KORVANE /N* /E 2\" in C:\\LORD\\3rdparty.dat differs from the 1.0 line "
      "\"C:\\DOORS\\KORV\\Korvane /N* /E 2\" only in letter case.",
      "change it by hand to the line below. Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E 2 ",
      "A run would convert 1 file or line and pass over 1"}},
    {"another program's lock on the list",
     [](Machine& m) {
       OldGame(m.tree, 0);
       m.tree.Put(kList, List({OldLine(0)}));
       m.tree.Put("LORD/3rdparty.daX", "");
     },
     0,
     0,
     {"Lock: a run waits about 3 seconds at C:\\LORD\\3rdparty.daX (a lock of another program), then removes it."}},
    // What a run keeps, and where: the next directory after those of the
    // runs before it.
    {"a backup of an earlier run",
     [](Machine& m) {
       OldGame(m.tree, 0);
       m.tree.Put(kList, List({OldLine(0)}));
       m.tree.Put("DOORS/KORV/HOTK10.BAK/3/RESTORE.SH", "");
     },
     0,
     0,
     {"Backup: a run keeps the old C:\\LORD\\3rdparty.dat first, as HOTK10.BAK\\4\\C\\LORD\\3rdparty.dat.",
      "Backup: a run keeps the old C:\\DOORS\\KORV\\Korv0\\Players.Krv first, as "
      "HOTK10.BAK\\4\\C\\DOORS\\KORV\\Korv0\\Players.Krv.",
      "A run keeps each file it changes, as it was, in C:\\DOORS\\KORV\\HOTK10.BAK\\4 first; afterwards, this "
      "line puts them back: sh "}},
    // The backup that cannot be made ends the run before its first change.
    {"a program directory that takes no new entry",
     [](Machine& m) {
       OldGame(m.tree, 0);
       m.tree.Put(kList, List({OldLine(0)}));
       m.fs.not_writable.insert(m.tree.Path("DOORS/KORV"));
     },
     1,
     0,
     {"Making the backup directory C:\\DOORS\\KORV\\HOTK10.BAK"}},
    {"a lock whose holder is gone",
     [](Machine& m) {
       OldGame(m.tree, 0);
       m.tree.Put(kList, List({OldLine(0)}));
       m.tree.Put(GameRel(0) + "Korvane.CfX", "HOTK lock: upgrade, process 1 on testhost\r\n");
     },
     0,
     0,
     {"Lock: a run removes C:\\DOORS\\KORV\\Korv0\\Korvane.CfX at once: its holder is gone."}},
};

// Every board, the dry run and then the run: the run changes exactly what
// the report says it converts (and the locks it says it removes), and ends
// where the report says it ends, with the same words.
TEST(DryRunTest, TellsWhatTheRunThenDoes) {
  for (const Board& board : kBoards) {
    SCOPED_TRACE(board.what);
    Machine m;
    m.tree.MakeDir("LORD");
    board.build(m);
    const Tree before = Snapshot(m.tree);
    const Rehearsed dry = DryRunOf(m);
    EXPECT_EQ(Snapshot(m.tree), before) << "the dry run changed a file";
    EXPECT_TRUE(FitsIn80Columns(dry.report)) << dry.report;
    for (const std::string& part : board.says) {
      EXPECT_NE(Flat(dry.report).find(part), std::string::npos) << part << " in:\n" << dry.report;
    }

    // The entries the report says the run changes, as paths in the tree.
    const std::string root = std::filesystem::canonical(m.tree.root()).string() + "/";
    std::set<std::string> changes;
    for (const Finding& f : dry.run.findings) {
      if (!f.reached) continue;
      for (const std::string& host : f.changes) {
        ASSERT_TRUE(host.starts_with(root)) << host;
        changes.insert(host.substr(root.size()));
      }
    }

    const Finding* run_end = dry.run.RunEnd();
    const auto end = RunUpgrade(m);
    ASSERT_TRUE(end);
    if (board.ends_in_sweep == 0) {
      EXPECT_EQ(run_end, nullptr) << dry.report;
      EXPECT_EQ(end->code, 0) << end->text;
      EXPECT_EQ(Trimmed(m.Row(4)), "All done!");
    } else {
      ASSERT_NE(run_end, nullptr) << dry.report;
      EXPECT_EQ(run_end->sweep, board.ends_in_sweep);
      EXPECT_EQ(run_end->games.front(), board.ends_at_game);
      EXPECT_EQ(end->code, run_end->end->code);
      EXPECT_EQ(end->text, run_end->end->text);
      EXPECT_NE(dry.report.find(end->text.substr(0, end->text.find('\r'))), std::string::npos) << dry.report;
    }

    const Tree after = Snapshot(m.tree);
    for (const std::string& path : changes) {
      const bool same = before.contains(path) == after.contains(path) &&
                        (!before.contains(path) || before.at(path) == after.at(path));
      EXPECT_FALSE(same) << path << " is told converted, and the run left it as it was";
    }
    std::set<std::string> paths;
    for (const Tree* t : {&before, &after}) {
      for (const auto& [path, bytes] : *t) paths.insert(path);
    }
    for (const std::string& path : paths) {
      if (changes.contains(path)) continue;
      EXPECT_EQ(before.contains(path) ? before.at(path) : "(none)", after.contains(path) ? after.at(path) : "(none)")
          << path << " changed, and the report did not say so";
    }
  }
}

// A failure of one file is told once and counted once, in the words of the
// run: a 1.0 configuration that the first sweep cannot read is the one the
// third sweep cannot convert.
// The lines a sysop is told to type by hand (the launch line, and the one
// that puts back what the run keeps) stand alone on a line of their own,
// from column 1 and whole, also where they are longer than 80 columns;
// every other line stays within them.
TEST(DryRunTest, TheLineToTypeStandsWholeOnALineOfItsOwn) {
  const std::string kDir = "BBS/DOORS/HOLLOW-OF-THE-KORVANE-KIT-FOR-THIS-BOARD-NOW";
  const std::string kLine = "Call C:\\BBS\\DOORS\\HOLLOW-OF-THE-KORVANE-KIT-FOR-THIS-BOARD-NOW\\Go-HOTK.BAT /N* /E 2";
  ASSERT_GT(kLine.size(), 80u);
  Machine m(kDir);
  m.tree.MakeDir("LORD");
  m.tree.Put(kDir + "/Korv2/Korvane.Cfg", OldConfig("C:\\LORD"));
  m.tree.Put(kList, List({"C:\\BBS\\DOORS\\HOLLOW-OF-THE-KORVANE-KIT-FOR-THIS-BOARD-NOW\\KORVANE /N* /E 2"}));
  const Rehearsed dry = DryRunOf(m);
  EXPECT_NE(dry.report.find("\n" + kLine + "\n"), std::string::npos) << dry.report;
  EXPECT_NE(Flat(dry.report).find("change it by hand to the line below. " + kLine), std::string::npos) << dry.report;
  const std::string restore = "sh " + m.tree.Path(kDir) + "/HOTK10.BAK/1/RESTORE.SH";
  ASSERT_GT(restore.size(), 80u);
  EXPECT_NE(dry.report.find("this line puts them back:\n" + restore + "\n"), std::string::npos) << dry.report;
  std::string others = dry.report;
  others.erase(others.find(kLine), kLine.size());
  others.erase(others.find(restore), restore.size());
  EXPECT_TRUE(FitsIn80Columns(others)) << dry.report;
}

TEST(DryRunTest, EachFailureOnce) {
  struct Case {
    const char* what;
    std::function<void(const TempTree&)> spoil;
    const char* once;  // what the failure's note says
  } cases[] = {
      {"odd-sized player file", [](const TempTree& t) { t.Put(GameRel(0) + "Players.Krv", std::string(700, 'x')); },
       "Players.Krv"},
      {"odd-sized 1.0 configuration", [](const TempTree& t) { t.Put(GameRel(0) + "Korvane.Cfg", kCfg.substr(0, 700)); },
       "Korvane.Cfg"},
      {"read-only 1.0 configuration", [](const TempTree& t) { t.SetReadOnly(GameRel(0) + "Korvane.Cfg", true); },
       "Korvane.Cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    OldGame(m.tree, 0);
    m.tree.Put(kList, List({OldLine(0)}));
    c.spoil(m.tree);
    const Rehearsed dry = DryRunOf(m);
    int failures = 0;
    for (const Finding& f : dry.run.findings) failures += f.kind == Finding::kFails;
    EXPECT_EQ(failures, 1) << dry.report;
    EXPECT_EQ(Count(dry.report, "Runtime error"), 2u) << dry.report;  // in its game, and where the run ends
    EXPECT_EQ(Count(Flat(dry.report), std::string("Korv0\\") + c.once + " ("), 1u) << dry.report;
    EXPECT_NE(Flat(dry.report).find(" and 0 failures more."), std::string::npos) << dry.report;
  }
}

// A lock that a live program holds is looked at, never waited for: the
// report says the run would wait for it, and who holds it.
TEST(DryRunTest, TellsTheLockARunWouldWaitFor) {
  Machine m;
  OldGame(m.tree, 0);
  m.tree.Put(kList, List({OldLine(0)}));
  Machine holder(m);
  kit::AcquireLock(*holder.dos, "C:\\LORD\\3rdparty.dat");
  const Rehearsed dry = DryRunOf(m);
  EXPECT_NE(Flat(dry.report)
                .find("Lock: a run waits at C:\\LORD\\3rdparty.daX for as long as its holder (setup, "
                      "process "),
            std::string::npos)
      << dry.report;
  EXPECT_EQ(m.clock.sleeps(), 0);
  EXPECT_NE(Flat(dry.report).find("then end with \"All done!\"."), std::string::npos) << dry.report;
  kit::ReleaseLock(*holder.dos, "C:\\LORD\\3rdparty.dat");
}

}  // namespace
