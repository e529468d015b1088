// What a failing file operation and a killed run leave on the disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "upgrade_files.h"

namespace {

using namespace testing_support;
using namespace upgrade_testing;
using Fault = FaultyHostFs::Fault;
using Tree = std::map<std::string, std::string>;

const std::string kMissing = "<missing>";

Tree Snapshot(const TempTree& tree) {
  Tree t;
  for (auto& [path, bytes] : tree.Files()) t[path] = bytes;
  return t;
}

const std::string kBackup = "DOORS/KORV/HOTK10.BAK/";

// The board without the backup, and the backup alone.
Tree BoardOf(Tree t) {
  std::erase_if(t, [](const auto& entry) { return entry.first.starts_with(kBackup); });
  return t;
}
Tree BackupOf(Tree t) {
  std::erase_if(t, [](const auto& entry) { return !entry.first.starts_with(kBackup); });
  return t;
}

// Every file of the board as it was before the runs is in its place as it
// was, or in the directory of a run in the backup as it was: never neither.
void ExpectInPlaceOrKept(const Tree& now, const Tree& before, const std::string& where) {
  for (const auto& [path, bytes] : before) {
    if (now.contains(path) && now.at(path) == bytes) continue;
    bool kept = false;
    for (int run = 1; run <= 3 && !kept; ++run) {
      kept = now.contains(KeptRel(path, run)) && now.at(KeptRel(path, run)) == bytes;
    }
    EXPECT_TRUE(kept) << where << ": " << path << " is neither in its place nor in the backup";
  }
}

// The paths whose contents differ between two trees; short enough to read
// when a test fails.
std::vector<std::string> Differences(const Tree& a, const Tree& b) {
  std::vector<std::string> out;
  for (const auto& [path, bytes] : a) {
    if (!b.contains(path) || b.at(path) != bytes) out.push_back(path);
  }
  for (const auto& [path, bytes] : b) {
    if (!a.contains(path)) out.push_back(path + " (missing)");
  }
  return out;
}

// A new file a stopped rewrite left beside its target, or a lock file a
// stopped run left: the next run clears both.
bool IsTemporary(const std::string& path) {
  static const std::regex kLeftover(R"(.*\.\$\$\$[0-9]+\.[0-9]+|3RDPARTY\.DAX|KORVANE\.CFX)");
  return std::regex_match(path.substr(path.find_last_of('/') + 1), kLeftover);
}

// Games 0 and 1 share LORD's list; game 12 has its own LORD, a player file
// and an older 1.5 player file; game 5 has only a player file.
const std::string kCfg0 = OldConfig("C:\\LORD", "ZERO", 1);
const std::string kCfg1 = OldConfig("C:\\LORD\\", "ONE", 2);
const std::string kCfg12 = OldConfig("C:\\LORD2", "TWELVE", 3);
const Player kP1{.name = "Ann", .small = 200, .seed = 5}, kP2{.name = "Bob", .small = 9, .seed = 50};

std::string MainList(bool game0, bool game1) {
  return "OTHER ADDON\r\n" + (game0 ? NewLine(0) : OldLine(0)) + "\r\n" + kTitle + "\r\n" +
         (game1 ? NewLine(1) : OldLine(1)) + "\r\n" + kTitle + "\r\nLAST";
}

void BuildGames(const TempTree& tree) {
  tree.Put(kList, MainList(false, false));
  tree.Put("LORD2/3rdparty.dat", OldLine(12) + "\r\n" + kTitle + "\r\n");
  tree.Put(GameRel(0) + "Korvane.Cfg", kCfg0);
  tree.Put(GameRel(0) + "Players.Krv", OldPlayer(kP1) + OldPlayer(kP2));
  tree.Put(GameRel(1) + "Korvane.Cfg", kCfg1);
  tree.Put(GameRel(5) + "Players.Krv", OldPlayer(kP2) + OldPlayer(kP1) + OldPlayer(kP2));
  tree.Put(GameRel(12) + "Korvane.Cfg", kCfg12);
  tree.Put(GameRel(12) + "Players.Krv", OldPlayer(kP2));
  tree.Put(GameRel(12) + "Player.Krv", "an older 1.5 file");
}

// The contents each file may hold after a run that stopped anywhere: the
// old or the new one, and for LORD's list each complete state it passes
// through, one game at a time.
std::map<std::string, std::set<std::string>> Allowed(const Tree& before, const Tree& after) {
  std::map<std::string, std::set<std::string>> allowed;
  for (const Tree* t : {&before, &after}) {
    for (const auto& [path, bytes] : *t) {
      if (!before.contains(path)) allowed[path].insert(kMissing);
      if (!after.contains(path)) allowed[path].insert(kMissing);
      allowed[path].insert(bytes);
    }
  }
  allowed[kList].insert(MainList(true, false) + "\r\n");
  return allowed;
}

// Holds the board against the allowed contents; temporary files and lock
// files may be left behind by a run that stopped.
void ExpectOldOrNew(const TempTree& tree, const std::map<std::string, std::set<std::string>>& allowed,
                    const std::string& where) {
  const Tree now = BoardOf(Snapshot(tree));
  for (const auto& [path, bytes] : now) {
    if (IsTemporary(path)) continue;
    ASSERT_TRUE(allowed.contains(path)) << where << ": " << path;
    EXPECT_TRUE(allowed.at(path).contains(bytes)) << where << ": " << path;
  }
  for (const auto& [path, contents] : allowed) {
    if (!now.contains(path)) {
      EXPECT_TRUE(contents.contains(kMissing)) << where << ": " << path << " is gone";
    }
  }
}

// How a run is stopped.
struct Stop {
  const char* what;
  Fault fault;
  int err;
  bool power_loss;  // the machine loses its power there, after the kill
};

// Stopped at every counted file operation in turn, by a kill or by a
// failing operation, upgrade leaves each file old or new and complete, each
// old file in its place or in the backup, and the next run leaves exactly
// the board of a run that was never stopped, every file it changed kept as
// it was. With small `bounds`, the games' files are committed in several
// groups.
void EveryStopIsFinishedByTheNextRun(const kit::BatchBounds& bounds, const Stop& stop) {
  Tree before, after, kept;
  int operations = 0;
  {
    Machine m;
    BuildGames(m.tree);
    before = Snapshot(m.tree);
    m.fs.TrackDurability(m.tree.root());
    auto end = RunUpgrade(m, "y", bounds);
    ASSERT_TRUE(end);
    ASSERT_EQ(end->code, 0);
    operations = m.fs.count();
    after = Snapshot(m.tree);
    // Every file the run replaced or removed, as it was, and the script
    // that puts them back.
    for (const auto& [path, bytes] : before) {
      if (!after.contains(path) || after.at(path) != bytes) kept.insert(Kept(path, bytes));
    }
    kept.insert(RestoreScriptOf(m));
    EXPECT_EQ(BackupOf(after), kept);
    // "All done!" means done: a power failure now loses nothing. (Lock
    // files whose removal had not reached the disk may come back; the next
    // program to take them breaks them as stale.)
    m.fs.PowerLoss();
    Tree now = Snapshot(m.tree);
    std::erase_if(now, [](const auto& entry) { return entry.first.ends_with("X"); });
    EXPECT_EQ(Differences(now, after), std::vector<std::string>{});
  }
  // The run itself did the whole job.
  EXPECT_EQ(after.at(kList), MainList(true, true) + "\r\n");
  EXPECT_EQ(after.at("LORD2/3rdparty.dat"), NewLine(12) + "\r\n" + kTitle + "\r\n");
  EXPECT_EQ(after.at(MadePlayers(0)), NewPlayer(kP1) + NewPlayer(kP2));
  EXPECT_EQ(after.at(GameRel(12) + "Korvane.Cfg"), NewConfig(kCfg12));
  EXPECT_EQ(after.at(MadePlayers(5)), NewPlayer(kP2) + NewPlayer(kP1) + NewPlayer(kP2));
  EXPECT_EQ(kept.size(), 10u);  // both lists, three configurations, three 1.0 player files, a 1.5 one
  const Tree board = BoardOf(after);
  EXPECT_EQ(board.size(), 8u);  // no temporary file, no 1.0 player file
  for (const auto& [path, bytes] : board) EXPECT_EQ(path.find("Players.Krv"), std::string::npos) << path;
  const auto allowed = Allowed(before, board);
  ASSERT_GT(operations, 20);

  for (int k = 1; k <= operations; ++k) {
    const std::string where = std::string(stop.what) + " at operation " + std::to_string(k);
    Machine m;
    BuildGames(m.tree);
    m.fs.TrackDurability(m.tree.root());
    m.fs.FailAt(k, stop.fault, stop.err);
    std::vector<std::pair<std::string, std::string>> ops;  // each counted operation and its path
    m.fs.on_op = [&ops](const std::string& op, const std::string& path) { ops.emplace_back(op, path); };
    if (stop.fault == Fault::kCrash) {
      EXPECT_THROW(RunUpgrade(m, "y", bounds), SimulatedCrash) << where;
      if (stop.power_loss) m.fs.PowerLoss();
    } else {
      auto end = RunUpgrade(m, "y", bounds);
      ASSERT_TRUE(end) << where;
      EXPECT_NE(end->code, 0) << where;  // no failure goes unnoticed
      EXPECT_TRUE(end->text.starts_with("Runtime error ")) << where;
      // A run that fails leaves neither a lock nor a new file, but for
      // the one whose removal was the failing operation.
      const std::string failed = ops.size() >= static_cast<size_t>(k) && ops[k - 1].first == "unlink"
                                     ? ops[k - 1].second.substr(m.tree.root().size() + 1)
                                     : "";
      for (const auto& [path, bytes] : Snapshot(m.tree)) {
        EXPECT_TRUE(!IsTemporary(path) || path == failed) << where << ": " << path;
      }
    }
    m.fs.on_op = nullptr;
    ExpectOldOrNew(m.tree, allowed, where);
    ExpectInPlaceOrKept(Snapshot(m.tree), before, where);

    // What a stopped run left costs the next one no wait: its locks'
    // holder is known to be gone.
    const uint64_t slept = m.clock.slept_ms();
    auto end = RunUpgrade(m, "y", bounds);
    ASSERT_TRUE(end) << where;
    EXPECT_EQ(end->code, 0) << where;
    EXPECT_EQ(m.clock.slept_ms(), slept) << where;
    // A lock left by a run stopped after its file took the new content
    // goes with the next run too, which finds its holder gone. What the
    // stopped run had kept stays, and the next run keeps the rest in a
    // directory of its own.
    const Tree now = Snapshot(m.tree);
    EXPECT_EQ(Differences(BoardOf(now), board), std::vector<std::string>{}) << where;
    ExpectInPlaceOrKept(now, before, where);
  }
}

// Each way of stopping, with one group and with groups of two files, is a
// case of its own, so that the cases run side by side.
struct StopCase {
  const char* name;
  kit::BatchBounds bounds;
  Stop stop;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class UpgradeCrashSafety : public testing::TestWithParam<StopCase> {};

TEST_P(UpgradeCrashSafety, EveryStopIsFinishedByTheNextRun) {
  EveryStopIsFinishedByTheNextRun(GetParam().bounds, GetParam().stop);
}

const Stop kKilled{"killed", Fault::kCrash, 0, false};
const Stop kDiskFull{"disk full", Fault::kErrno, ENOSPC, false};
const Stop kPowerFailure{"power failure", Fault::kCrash, 0, true};

INSTANTIATE_TEST_SUITE_P(, UpgradeCrashSafety,
                         testing::Values(StopCase{"Killed", {}, kKilled}, StopCase{"DiskFull", {}, kDiskFull},
                                         StopCase{"PowerFailure", {}, kPowerFailure},
                                         StopCase{"KilledInSmallGroups", {.files = 2}, kKilled},
                                         StopCase{"DiskFullInSmallGroups", {.files = 2}, kDiskFull},
                                         StopCase{"PowerFailureInSmallGroups", {.files = 2}, kPowerFailure}),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// A failure ends the program with its runtime error line; the files the
// conversions had not reached stay as they were, and each file it had
// changed is in the backup as it was.
TEST(UpgradeRuntimeError, EndsTheRunAndKeepsTheUnconvertedFiles) {
  const std::string cfg = OldConfig("C:\\LORD");
  const std::string players = OldPlayer(kP1);
  const std::string list = OldLine(0) + "\r\n" + OldLine(1) + "\r\n";
  const Tree kept_list = {Kept(kList, list)};
  const Tree kept_game0 = {Kept(kList, list), Kept(GameRel(0) + "Players.Krv", players)};
  struct Case {
    const char* what;
    std::function<void(const TempTree&)> spoil;
    int code;
    const char* says;  // what the lines after the runtime error line say of the file and the cause
    Tree changed;      // files that differ from before; all others are unchanged
    Tree kept;         // the files the backup holds (with RESTORE.SH, where it holds any)
  } cases[] = {
      {"read-only 1.0 configuration",
       [](const TempTree& t) { t.SetReadOnly(GameRel(1) + "Korvane.Cfg", true); },
       5,
       "Opening C:\\DOORS\\KORV\\Korv1\\Korvane.Cfg (*): it is read-only. Make it writable (chmod u+w), then run ",
       {{kList, NewLine(0) + "\r\n" + OldLine(1) + "\r\n"}},
       kept_list},
      {"read-only 1.0 player file",
       [](const TempTree& t) { t.SetReadOnly(GameRel(1) + "Players.Krv", true); },
       5,
       "Opening C:\\DOORS\\KORV\\Korv1\\Players.Krv (*): it is read-only.",
       {{kList, NewLine(0) + "\r\n" + NewLine(1) + "\r\n"},
        {MadePlayers(0), NewPlayer(kP1)},
        {GameRel(0) + "Players.Krv", kMissing}},
       kept_game0},
      {"read-only list",
       [](const TempTree& t) { t.SetReadOnly(kList, true); },
       5,
       "Replacing C:\\LORD\\3rdparty.dat (*): it is read-only.",
       {},
       {}},
      {"no list in LORD's directory",
       [](const TempTree& t) {
         t.MakeDir("EMPTY");
         t.Put(GameRel(1) + "Korvane.Cfg", OldConfig("C:\\EMPTY"));
       },
       2,
       "Looking for LORD's list C:\\EMPTY\\3rdparty.dat (*): there is no such file. "
       "C:\\DOORS\\KORV\\Korv1\\Korvane.Cfg (*/DOORS/KORV/Korv1/Korvane.Cfg) names C:\\EMPTY: correct the path in "
       "that file, or move the game's directory C:\\DOORS\\KORV\\Korv1 aside, then run ",
       {{kList, NewLine(0) + "\r\n" + OldLine(1) + "\r\n"}},
       kept_list},
      // Which game's configuration names the directory that is gone, and
      // how to go on.
      {"no LORD directory",
       [](const TempTree& t) { t.Put(GameRel(1) + "Korvane.Cfg", OldConfig("C:\\NOLORD")); },
       3,
       "Looking for LORD's list C:\\NOLORD\\3rdparty.dat: there is no directory C:\\NOLORD (*/NOLORD). "
       "C:\\DOORS\\KORV\\Korv1\\Korvane.Cfg (*/DOORS/KORV/Korv1/Korvane.Cfg) names C:\\NOLORD: correct the path in "
       "that file, or move the game's directory C:\\DOORS\\KORV\\Korv1 aside, then run ",
       {{kList, NewLine(0) + "\r\n" + OldLine(1) + "\r\n"}},
       kept_list},
      {"empty 1.0 configuration",
       [](const TempTree& t) { t.Put(GameRel(1) + "Korvane.Cfg", ""); },
       100,
       "Reading C:\\DOORS\\KORV\\Korv1\\Korvane.Cfg (*/DOORS/KORV/Korv1/Korvane.Cfg): it is empty, without a record of "
       "777 bytes.",
       {{kList, NewLine(0) + "\r\n" + OldLine(1) + "\r\n"}},
       kept_list},
      {"partial configuration record",
       [&](const TempTree& t) { t.Put(GameRel(1) + "Korvane.Cfg", cfg + "short"); },
       100,
       "Reading C:\\DOORS\\KORV\\Korv1\\Korvane.Cfg (*): its 782 bytes are no whole number of records of 777 bytes.",
       {{kList, NewLine(0) + "\r\n" + NewLine(1) + "\r\n"},
        {MadePlayers(0), NewPlayer(kP1)},
        {GameRel(0) + "Players.Krv", kMissing},
        {MadePlayers(1), NewPlayer(kP1)},
        {GameRel(1) + "Players.Krv", kMissing},
        {GameRel(0) + "Korvane.Cfg", NewConfig(cfg)}},
       {Kept(kList, list), Kept(GameRel(0) + "Players.Krv", players), Kept(GameRel(1) + "Players.Krv", players),
        Kept(GameRel(0) + "Korvane.Cfg", cfg)}},
      {"partial player record",
       [&](const TempTree& t) { t.Put(GameRel(1) + "Players.Krv", players + "tail"); },
       100,
       "Reading C:\\DOORS\\KORV\\Korv1\\Players.Krv (*): its 329 bytes are no whole number of records of 325 bytes.",
       {{kList, NewLine(0) + "\r\n" + NewLine(1) + "\r\n"},
        {MadePlayers(0), NewPlayer(kP1)},
        {GameRel(0) + "Players.Krv", kMissing}},
       kept_game0},
  };
  const std::regex line("Runtime error [0-9]{3} at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n(.*\n)+");
  for (const auto& c : cases) {
    Machine m;
    m.tree.Put(kList, list);
    for (int n : {0, 1}) {
      m.tree.Put(GameRel(n) + "Korvane.Cfg", cfg);
      m.tree.Put(GameRel(n) + "Players.Krv", players);
    }
    c.spoil(m.tree);
    Tree expected = Snapshot(m.tree);
    for (const auto& [path, bytes] : c.kept) expected[path] = bytes;
    if (!c.kept.empty()) expected.insert(RestoreScriptOf(m));
    for (const auto& [path, bytes] : c.changed) {
      if (bytes == kMissing) {
        expected.erase(path);
      } else {
        expected[path] = bytes;
      }
    }
    auto end = RunUpgrade(m);
    ASSERT_TRUE(end) << c.what;
    EXPECT_EQ(end->code, c.code) << c.what;
    EXPECT_TRUE(std::regex_match(end->text, line)) << c.what << ": " << end->text;
    // A host path stands where the case has a star ("*/": the scratch
    // tree's root, followed by the rest of the path).
    std::string says = c.says;
    for (size_t at; (at = says.find("*/")) != std::string::npos;) says.replace(at, 1, m.tree.root());
    const std::string text = OneLine(end->text.substr(end->text.find('\n') + 1));
    const size_t star = says.find('*');
    EXPECT_TRUE(text.starts_with(says.substr(0, star))) << c.what << ": " << text;
    if (star != std::string::npos) {
      EXPECT_NE(text.find(says.substr(star + 1)), std::string::npos) << c.what << ": " << text;
    }
    EXPECT_TRUE(FitsIn80Columns(end->text)) << c.what;
    EXPECT_EQ(end->text.substr(14, 3), (c.code < 100 ? "00" : "") + std::to_string(c.code)) << c.what;
    EXPECT_NE(Trimmed(m.Row(4)), "All done!") << c.what;

    Tree now = Snapshot(m.tree);
    std::erase_if(now, [](const auto& entry) { return IsTemporary(entry.first); });
    EXPECT_EQ(Differences(now, expected), std::vector<std::string>{}) << c.what;
  }
}

}  // namespace
