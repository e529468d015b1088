// setup and upgrade run at the same moment on one BBS: an install, an
// uninstall or a save of Setup Options against a whole upgrade, switched
// from one program to the other at every file operation in turn, in both
// orders. Each program runs on a thread of its own, but only one runs at a
// time: the other waits at a file operation or in a lock wait. Whatever
// the order of their steps, the files end as one program after the other
// would leave them: no entry, conversion or other line is lost, and what
// upgrade keeps in its backup is each file as upgrade found it then.
#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bbs.h"
#include "setup/addon_entry.h"
#include "setup/game_dir.h"
#include "setup/setup_options.h"
#include "upgrade_files.h"

namespace {

using namespace testing_support;
using namespace upgrade_testing;
using Tree = std::map<std::string, std::string>;

// Hands the run from one program to the other.
class Baton {
 public:
  void WaitForTurn(int me) {
    std::unique_lock<std::mutex> lock(mutex_);
    turn_changed_.wait(lock, [&] { return turn_ == me; });
  }
  // Lets the other program run until it gives the turn back or ends.
  void Pass(int me) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (done_[1 - me]) return;
    turn_ = 1 - me;
    turn_changed_.notify_all();
    turn_changed_.wait(lock, [&] { return turn_ == me; });
  }
  void Finish(int me) {
    std::lock_guard<std::mutex> lock(mutex_);
    done_[me] = true;
    turn_ = 1 - me;
    turn_changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable turn_changed_;
  int turn_ = 0;
  bool done_[2] = {false, false};
};

struct Program {
  const char* name;
  std::function<void(Machine&)> run;
};

void SetupOp(Machine& m, uint8_t game, std::initializer_list<int> keys, const std::function<void(setup::State&)>& op) {
  m.term.Keys(keys);
  setup::State s = SetupStateFor(m, game);
  op(s);
}

const Program kInstall{"install of game 1", [](Machine& m) { SetupOp(m, 1, {'k'}, setup::InstallAddOn); }};
const Program kUninstall{"uninstall of game 3", [](Machine& m) { SetupOp(m, 3, {'k'}, setup::UninstallAddOn); }};
const Program kOptions{"Setup Options of game 2", [](Machine& m) {
                         SetupOp(m, 2, {'x', key::kEnter, key::kEnter, key::kEnter}, [](setup::State& s) {
                           bool done = false;
                           setup::SetupOptions(s, done);
                         });
                       }};
const Program kUpgrade{"upgrade", [](Machine& m) { RunUpgrade(m); }};

void BuildBoard(const TempTree& t) {
  t.Put(kList, "OTHER\r\n" + OldLine(2) + "\r\n" + kTitle + "\r\n" + NewLine(3) + "\r\n" + kTitle + "\r\nLAST\r\n");
  t.Put("LORD/Lognow.txt", "n1\r\nn2\r\nn3\r\nn4\r\nn5\r\n");
  t.Put(GameRel(2) + "Korvane.Cfg", OldConfig("C:\\LORD", "TWO"));
  t.Put(GameRel(2) + "Players.Krv", OldPlayer(Player{}));
  t.MakeDir(GameRel(1));
  t.MakeDir(GameRel(3));
}

// A file's bytes with the scratch tree's root in them told as "<root>": the
// backup's RESTORE.SH names the host directory of drive C:.
std::string Rooted(std::string bytes, const std::string& root) {
  for (size_t at; (at = bytes.find(root)) != std::string::npos;) bytes.replace(at, root.size(), "<root>");
  return bytes;
}

// The backup of a tree, or the rest of it.
Tree Portion(Tree t, bool backup) {
  std::erase_if(t, [backup](const auto& e) { return e.first.starts_with("DOORS/KORV/HOTK10.BAK/") != backup; });
  return t;
}

Tree Snapshot(const TempTree& tree) {
  Tree t;
  for (auto& [path, bytes] : tree.Files()) t[path] = Rooted(bytes, tree.root());
  return t;
}

// Runs `first` and `second` on one tree; `first` gives the turn to `second`
// at its `switch_at`-th file operation (never, when 0), and from then on
// each gives it to the other whenever it sleeps in a lock wait.
Tree RunTogether(const Program& first, const Program& second, int switch_at, std::string* trouble) {
  Machine a;
  BuildBoard(a.tree);
  Machine b(a);
  Baton baton;
  int ops = 0;
  a.fs.on_op = [&](const std::string&, const std::string&) {
    if (++ops == switch_at) baton.Pass(0);
  };
  a.clock.on_sleep = [&] { baton.Pass(0); };
  b.clock.on_sleep = [&] { baton.Pass(1); };
  std::mutex trouble_mutex;
  auto body = [&](int me, Machine& m, const Program& p) {
    baton.WaitForTurn(me);
    try {
      auto end = m.Run([&](platform::Dos&) { p.run(m); });
      if (end && end->code != 0) {
        std::lock_guard<std::mutex> lock(trouble_mutex);
        *trouble += std::string(p.name) + " ended with " + std::to_string(end->code) + " " + end->text;
      }
    } catch (const std::exception& e) {
      std::lock_guard<std::mutex> lock(trouble_mutex);
      *trouble += std::string(p.name) + ": " + e.what();
    }
    baton.Finish(me);
  };
  std::thread ta(body, 0, std::ref(a), std::cref(first));
  std::thread tb(body, 1, std::ref(b), std::cref(second));
  ta.join();
  tb.join();
  return Snapshot(a.tree);
}

int CountOps(const Program& p) {
  Machine m;
  BuildBoard(m.tree);
  m.Run([&](platform::Dos&) { p.run(m); });
  return m.fs.count();
}

// A text field of the configuration set as setup sets it: its length byte
// and characters, the bytes behind them as they were.
std::string WithField(std::string record, size_t at, const std::string& text) {
  record[at] = static_cast<char>(text.size());
  record.replace(at + 1, text.size(), text);
  return record;
}

// The files as one program after the other leaves them, spelled out: every
// 1.0 file of game 2 and its line converted, and what setup did; in the
// backup, the list and game 2's 1.0 files as upgrade found them (its
// configuration, when it was still of 1.0).
Tree AfterBoth(const std::vector<std::string>& list, const std::vector<std::string>& news, const std::string& config,
               const std::vector<std::string>& kept_list, const std::string& kept_config) {
  Machine probe;
  Tree t = {{kList, Crlf(list)},
            {"LORD/Lognow.txt", Crlf(news)},
            {GameRel(2) + "Korvane.Cfg", config},
            {MadePlayers(2), NewPlayer(Player{})},
            Kept(kList, Crlf(kept_list)),
            Kept(GameRel(2) + "Players.Krv", OldPlayer(Player{}))};
  if (!kept_config.empty()) t.insert(Kept(GameRel(2) + "Korvane.Cfg", kept_config));
  const auto [script, bytes] = RestoreScriptOf(probe);
  t[script] = Rooted(bytes, probe.tree.root());
  return t;
}

TEST(InterleavingTest, SetupAndUpgradeTogetherLoseNothing) {
  const std::vector<std::string> news = {"n1", "n2", "n3", "n4", "n5"};
  std::vector<std::string> news_posted = {"n1", "n2", "n3", "n4"};
  news_posted.insert(news_posted.end(), kNewsBlock.begin(), kNewsBlock.end());
  news_posted.push_back("n5");
  const std::string old2 = OldConfig("C:\\LORD", "TWO");
  // Setup Options on the keys x, Enter, Enter, Enter: the Zmodem path
  // becomes X\GSZ.EXE; LORD's directory and the sysop's name are kept as
  // the screen shows them, in capitals, the directory with its backslash.
  // A 1.0 record is no whole 1.5 one: setup starts from its defaults there
  // (C:\Lord\, Your Name Here, ten reserved bytes of zeros) over the bytes
  // it read. A 1.5 record keeps its fields.
  std::string on_old = WithField(WithField(old2, 0, "C:\\LORD\\"), 256, "YOUR NAME HERE");
  std::fill_n(on_old.begin() + 512, 10, '\0');
  on_old += Field("X\\GSZ.EXE", 255);
  const std::string on_new = WithField(WithField(NewConfig(old2), 0, "C:\\LORD\\"), 777, "X\\GSZ.EXE");

  const std::vector<std::string> list = {"OTHER", OldLine(2), kTitle, NewLine(3), kTitle, "LAST"};
  struct Case {
    const Program* setup_side;
    Tree setup_first, upgrade_first;
  } cases[] = {
      {&kInstall,
       AfterBoth({NewLine(1), kTitle, "OTHER", NewLine(2), kTitle, NewLine(3), kTitle, "LAST"}, news_posted,
                 NewConfig(old2), {NewLine(1), kTitle, "OTHER", OldLine(2), kTitle, NewLine(3), kTitle, "LAST"}, old2),
       AfterBoth({NewLine(1), kTitle, "OTHER", NewLine(2), kTitle, NewLine(3), kTitle, "LAST"}, news_posted,
                 NewConfig(old2), list, old2)},
      {&kUninstall,
       AfterBoth({"OTHER", NewLine(2), kTitle, "LAST"}, news, NewConfig(old2), {"OTHER", OldLine(2), kTitle, "LAST"},
                 old2),
       AfterBoth({"OTHER", NewLine(2), kTitle, "LAST"}, news, NewConfig(old2), list, old2)},
      // Setup saves a whole 1.5 record first, which upgrade then passes over.
      {&kOptions, AfterBoth({"OTHER", NewLine(2), kTitle, NewLine(3), kTitle, "LAST"}, news, on_old, list, ""),
       AfterBoth({"OTHER", NewLine(2), kTitle, NewLine(3), kTitle, "LAST"}, news, on_new, list, old2)},
  };
  for (const auto& c : cases) {
    const Program* setup_side = c.setup_side;
    std::string trouble;
    // The two ways one program after the other leaves the files.
    EXPECT_EQ(RunTogether(*setup_side, kUpgrade, 0, &trouble), c.setup_first) << setup_side->name << " first";
    EXPECT_EQ(RunTogether(kUpgrade, *setup_side, 0, &trouble), c.upgrade_first) << "upgrade first";
    ASSERT_EQ(trouble, "") << setup_side->name;
    // The board as one program after the other leaves it, and what upgrade
    // kept as one after the other finds it. (The two need not match: a
    // save of Setup Options that read the 1.0 record before upgrade
    // converted it still writes what it made of it, as if it came first.)
    const std::set<Tree> boards = {Portion(c.setup_first, false), Portion(c.upgrade_first, false)};
    const std::set<Tree> backups = {Portion(c.setup_first, true), Portion(c.upgrade_first, true)};

    for (const auto& [first, second] : {std::pair{setup_side, &kUpgrade}, std::pair{&kUpgrade, setup_side}}) {
      const int total = CountOps(*first);
      ASSERT_GT(total, 5);
      for (int k = 1; k <= total; ++k) {
        const std::string where = std::string(first->name) + " gives way to " + second->name + " at operation " +
                                  std::to_string(k) + " of " + std::to_string(total);
        std::string problem;
        const Tree now = RunTogether(*first, *second, k, &problem);
        EXPECT_EQ(problem, "") << where;
        EXPECT_TRUE(boards.contains(Portion(now, false))) << where << "\n" << now.at(kList);
        EXPECT_TRUE(backups.contains(Portion(now, true))) << where;
      }
    }
  }
}

// Two installs wait on a lock that another program left behind, on a disk
// whose flushes are slow: the first to find it stale breaks it and takes
// the lock, and the other, whose own count ran out long before, waits for
// that live holder however long its flush takes (here 5 s of its clock)
// instead of breaking the new lock too. Both entries end in the list.
TEST(InterleavingTest, AStaleLockIsBrokenOnceAndALiveOneNever) {
  Machine a;
  BuildBoard(a.tree);
  a.tree.MakeDir(GameRel(4));
  a.tree.Put("LORD/3rdparty.daX", "");  // left by a program that stopped
  Machine b(a);
  Baton baton;
  bool in_flush = false;
  // The list's flush, just before its replace, holding the lock.
  a.fs.on_op = [&](const std::string& op, const std::string& path) {
    if (op != "rename" || !path.ends_with("LORD/3rdparty.dat") || in_flush) return;
    in_flush = true;
    for (int i = 0; i < 100; ++i) baton.Pass(0);  // the other program's 100 looks, 50 ms each
    in_flush = false;
  };
  a.clock.on_sleep = [&] { baton.Pass(0); };
  std::string b_row_25;
  b.clock.on_sleep = [&] {
    if (in_flush) b_row_25 = b.term.shown().RowText(25);
    baton.Pass(1);
  };
  std::string trouble;
  auto body = [&](int me, Machine& m, uint8_t game) {
    baton.WaitForTurn(me);
    auto end = m.Run([&](platform::Dos&) { SetupOp(m, game, {'k'}, setup::InstallAddOn); });
    if (end) trouble += "game " + std::to_string(game) + " ended with " + std::to_string(end->code) + "; ";
    if (m.term.at_key().empty() ||
        m.term.at_key().back().RowText(16).substr(12, 36) != "The Hollow of the Korvane installed.") {
      trouble += "game " + std::to_string(game) + " not installed; ";
    }
    baton.Finish(me);
  };
  std::thread ta(body, 0, std::ref(a), 1);
  std::thread tb(body, 1, std::ref(b), 4);
  ta.join();
  tb.join();
  EXPECT_EQ(trouble, "");
  const std::string list = a.tree.Get(kList);
  EXPECT_NE(list.find(NewLine(1)), std::string::npos) << list;
  EXPECT_NE(list.find(NewLine(4)), std::string::npos) << list;
  EXPECT_TRUE(b_row_25.starts_with("Waiting for 3rdparty.daX (setup, process ")) << b_row_25;
  EXPECT_FALSE(a.tree.Exists("LORD/3rdparty.daX"));  // broken
  EXPECT_FALSE(a.tree.Exists(kListLock));            // and both runs' own given back
}

}  // namespace
