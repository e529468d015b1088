// Whatever file operation fails or is cut short by a kill or a power
// failure, LORD's files, the configuration and the launcher hold their old
// or their new content, and running the operation again completes it. A
// power failure after an operation has ended loses none of its work.
#include <cerrno>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "setup/addon_entry.h"
#include "setup/config.h"
#include "setup/launcher.h"
#include "setup/news.h"
#include "setup/setup_options.h"
#include "setup_fixture.h"

namespace setup_test {
namespace {

using Fault = FaultyHostFs::Fault;

// The files as the board holds them, and as a run makes them where none
// stood (the names DOS stores): a first news file, a game's first
// directory and configuration.
const std::vector<std::string> kWatched = {"LORD/3rdparty.dat",      "LORD/Lognow.txt", "DOORS/KORV/Korv1/Korvane.Cfg",
                                           "DOORS/KORV/Go-HOTK.Bat", "LORD/LOGNOW.TXT", "DOORS/KORV/KORV1/KORVANE.CFG"};
const std::vector<std::string> kLocks = {"LORD/3RDPARTY.DAX",
                                         "LORD/LOGNOW.TXX",
                                         "LORD/TEMP.WWX",
                                         "DOORS/KORV/Korv1/TEMP.WWX",
                                         "DOORS/KORV/Korv1/KORVANE.CFX",
                                         "DOORS/KORV/KORV1/TEMP.WWX",
                                         "DOORS/KORV/KORV1/KORVANE.CFX"};

struct Scenario {
  const char* name;
  std::function<void(const TempTree&)> prepare;
  std::vector<int> keys;
  std::function<void(setup::State&)> op;
  // Files that the second run need not bring to the new content: it may
  // rightly find the job done and skip them, leaving their locks to the
  // next program that takes them.
  std::vector<std::string> either_after_rerun;
  std::vector<std::string> locks_may_stay;
};

void PrepareLord(const TempTree& t) {
  t.Put("LORD/3rdparty.dat", Crlf({"Call C:\\OTHER\\GO.BAT", "`2Other"}));
  t.Put("LORD/Lognow.txt", Crlf({"n1", "n2", "n3", "n4", "n5", "n6"}));
  t.Put("DOORS/KORV/Korv1/Korvane.Cfg", ConfigBytes("C:\\LORD\\", "OLD SYSOP", "C:\\OLD.EXE"));
  t.Put("DOORS/KORV/Go-HOTK.Bat", "old batch\r\n");
}

std::map<std::string, std::string> Snapshot(const TempTree& t) {
  std::map<std::string, std::string> out;
  for (const auto& f : kWatched) out[f] = t.Get(f);
  return out;
}

// Runs the scenario's operation on a fresh program state in `m`.
void RunScenario(Machine& m, const Scenario& sc) {
  for (int k : sc.keys) m.term.Push(k);
  setup::State s = SetupStateFor(m);
  sc.op(s);
}

std::vector<Scenario> Scenarios() {
  return {
      {"install", PrepareLord, {'k'}, setup::InstallAddOn, {"LORD/Lognow.txt"}, {"LORD/LOGNOW.TXX", "LORD/TEMP.WWX"}},
      {"uninstall",
       [](const TempTree& t) {
         PrepareLord(t);
         t.Put("LORD/3rdparty.dat", Crlf({"x", "Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E 1", kTitle, "y"}));
       },
       {'k'},
       setup::UninstallAddOn,
       {},
       {}},
      {"news into a new file",
       [](const TempTree& t) {
         PrepareLord(t);
         std::remove(t.Path("LORD/Lognow.txt").c_str());
       },
       {},
       setup::PostNews,
       {},
       {}},
      {"configuration save",
       PrepareLord,
       {'c', ':', '\\', 'g', key::kEnter, key::kEnter, 'n', 'e', 'w', key::kEnter},
       [](setup::State& s) {
         bool done = false;
         setup::SetupOptions(s, done);
       },
       {},
       {}},
      {"launcher", PrepareLord, {}, setup::WriteLauncher, {}, {}},
      {"configuration of a game without a directory",
       [](const TempTree& t) {
         PrepareLord(t);
         std::filesystem::remove_all(t.Path("DOORS/KORV/Korv1"));
       },
       {key::kEnter, key::kEnter, key::kEnter},
       [](setup::State& s) {
         bool done = false;
         setup::SetupOptions(s, done);
       },
       {},
       {}},
  };
}

// How a run is stopped at the chosen operation.
struct Stop {
  const char* what;
  Fault fault;
  bool power_loss;  // the machine loses its power there, after the kill
};
constexpr Stop kStops[] = {
    {"killed", Fault::kCrash, false},
    {"disk full", Fault::kErrno, false},
    {"short write", Fault::kShortWrite, false},
    {"power failure", Fault::kCrash, true},
};

TEST(CrashSafetyTest, EveryFailingOperationLeavesOldOrNewContent) {
  for (const Scenario& sc : Scenarios()) {
    Machine ref;
    sc.prepare(ref.tree);
    const auto before = Snapshot(ref.tree);
    ref.fs.TrackDurability(ref.tree.root());
    const int start = ref.fs.count();
    RunScenario(ref, sc);
    const int total = ref.fs.count() - start;
    const auto after = Snapshot(ref.tree);
    ASSERT_GT(total, 3) << sc.name;
    ASSERT_NE(after, before) << sc.name << ": what the run changes is watched";
    // The operation has ended: what it wrote is on the disk.
    ref.fs.PowerLoss();
    EXPECT_EQ(Snapshot(ref.tree), after) << sc.name << ": a power failure after the end";

    for (const Stop& stop : kStops) {
      for (int k = 1; k <= total; ++k) {
        const std::string where =
            std::string(sc.name) + ", " + stop.what + " at " + std::to_string(k) + "/" + std::to_string(total);
        Machine m;
        sc.prepare(m.tree);
        m.fs.TrackDurability(m.tree.root());
        m.fs.FailAt(k, stop.fault, ENOSPC);
        std::vector<std::pair<std::string, std::string>> ops;  // each counted operation and its path
        m.fs.on_op = [&ops](const std::string& op, const std::string& path) { ops.emplace_back(op, path); };
        bool ended = false;
        try {
          RunScenario(m, sc);
        } catch (const SimulatedCrash&) {
        } catch (const ProgramEnded&) {
          ended = true;
        }
        m.fs.on_op = nullptr;
        m.fs.Clear();
        // A run that fails leaves neither a lock nor a new file, but for the
        // one whose removal was the failing operation.
        if (ended) {
          const std::string failed = ops.size() >= static_cast<size_t>(k) && ops[k - 1].first == "unlink"
                                         ? ops[k - 1].second.substr(m.tree.root().size() + 1)
                                         : "";
          for (const auto& [path, bytes] : m.tree.Files()) {
            const bool temporary = path.find(".$$$") != std::string::npos || path.ends_with("X");
            EXPECT_TRUE(!temporary || path == failed) << where << ": " << path << " left behind";
          }
        }
        if (stop.power_loss) m.fs.PowerLoss();
        for (const auto& f : kWatched) {
          std::string now = m.tree.Get(f);
          EXPECT_TRUE(now == before.at(f) || now == after.at(f)) << where << ": " << f << " holds " << now;
        }
        // A fault after the last file took its new content leaves the job
        // done (a second news item would be one too many). Otherwise run
        // again: stale locks are broken and the job gets done.
        if (Snapshot(m.tree) == after) continue;
        // What the stopped run left costs this one no wait.
        const uint64_t slept = m.clock.slept_ms();
        RunScenario(m, sc);
        EXPECT_EQ(m.clock.slept_ms(), slept) << where << ": the rerun waited";
        for (const auto& f : kWatched) {
          std::string now = m.tree.Get(f);
          bool either =
              std::find(sc.either_after_rerun.begin(), sc.either_after_rerun.end(), f) != sc.either_after_rerun.end();
          if (either) {
            EXPECT_TRUE(now == before.at(f) || now == after.at(f)) << where << ": rerun " << f;
          } else {
            EXPECT_EQ(now, after.at(f)) << where << ": rerun " << f;
          }
        }
        for (const auto& lock : kLocks) {
          bool may_stay =
              std::find(sc.locks_may_stay.begin(), sc.locks_may_stay.end(), lock) != sc.locks_may_stay.end();
          if (!may_stay) {
            EXPECT_FALSE(m.tree.Exists(lock)) << where << ": " << lock;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace setup_test
