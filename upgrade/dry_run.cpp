#include "upgrade/dry_run.h"

#include <algorithm>

#include "dos/cp437.h"
#include "dos/report.h"
#include "kit/backup.h"
#include "kit/entry.h"
#include "kit/files.h"
#include "kit/game_files.h"
#include "kit/locks.h"
#include "upgrade/convert_config.h"
#include "upgrade/convert_entry.h"
#include "upgrade/convert_players.h"
#include "upgrade/upgrade_flow.h"

namespace upgrade {
namespace {

using platform::ReportLines;
using platform::RunWouldEnd;
using platform::Shown;

// Two failures are one when they are met in one game's steps (or in
// rewrites of one list) and are about one file, or say the same: a file of
// 1.0 that the first sweep cannot read is the one the third cannot convert,
// and a directory that two entries answer to fails every sweep alike.
bool SameFailure(const Finding& a, const Finding& b) {
  if (a.subject != b.subject || (a.subject.empty() && a.games != b.games)) return false;
  if (!a.file.empty() && a.file == b.file) return true;
  return a.end->note.empty() ? a.end->text == b.end->text : a.end->note == b.end->note;
}

// The watcher of the sweeps: it lets each step run as the run runs it, on
// the host that refuses every change, notes what the step converts, passes
// over, waits for or fails at, and goes on after a failure.
class Watcher final : public SweepWatcher {
 public:
  explicit Watcher(Dos& dos) : dos_(dos) {}

  std::vector<Finding> findings;
  std::string backup;   // the DOS name of the run's directory in the backup, once a file is kept there
  std::string restore;  // the line that puts its files back

  void Step(Sweep sweep, uint8_t n, const std::function<bool()>& step) override {
    contexts_.push_back(Context{sweep, {n}, {}});
    bool present = false;
    const auto end = platform::WhereItWouldEnd([&] { present = step(); });
    const Context done = contexts_.back();
    contexts_.pop_back();
    if (end) {
      Failed(done, *end);
    } else if (sweep == kConfigurations && present && !done.replaced) {
      Add(Finding::kPassesOver, done, "Configuration: already in the layout of 1.5; passed over.");
    }
  }

  void ListRewrite(const Text& list, const std::vector<uint8_t>& games, const std::function<void()>& rewrite) override {
    contexts_.push_back(Context{kLaunchLines, games, list});
    const auto end = platform::WhereItWouldEnd(rewrite);
    const Context done = contexts_.back();
    contexts_.pop_back();
    if (end) Failed(done, *end);
  }

  void LineFound(uint8_t n, const Text& list, int found, const std::vector<std::string>& other_case) override {
    const Context game{kLaunchLines, {n}, {}};
    const std::string old_line = "\"" + Shown(OldLaunchLine(dos_, n)) + "\"";
    const std::string new_line = "\"" + Shown(kit::LaunchLine(dos_, n)) + "\"";
    if (found > 0) {
      Finding& f = Add(Finding::kConverts, game,
                       "Launch line: the 1.0 line " + old_line + " in " + Shown(list) + " would become " + new_line +
                           (found > 1 ? " (it stands there " + std::to_string(found) + " times)." : "."));
      f.changes = {HostOf(list)};
    } else if (!other_case.empty()) {
      Add(Finding::kPassesOver, game,
          "Launch line: \"" + Shown(other_case.front()) + "\" in " + Shown(list) + " differs from the 1.0 line " +
              old_line + " only in letter case. upgrade converts the exact line only, so it leaves this one, and " +
              "LORD goes on calling the program of 1.0 there: change it by hand to the line below.")
          .to_type = Shown(kit::LaunchLine(dos_, n));
    } else {
      Add(Finding::kNothingToDo, game, "Launch line: no 1.0 line in " + Shown(list) + "; nothing to do.");
    }
  }

  void ListWrittenAnew(uint8_t first, const Text& list) override {
    Add(Finding::kConverts, Context{kLaunchLines, {first}, {}},
        "LORD's list: no line of " + Shown(list) +
            " changes, but a run writes it anew all the same, as DOS text (every line ending in CR LF, nothing " +
            "after a Ctrl-Z), so its bytes change.")
        .changes = {HostOf(list)};
  }

  // Told once, at the first game of the rewrite that comes to the lock.
  void AtLock(const platform::DosName& lock, const platform::LockLook& look) override {
    if (contexts_.empty()) return;
    const Context at{contexts_.back().sweep, {contexts_.back().games.front()}, {}};
    const std::string name = Shown(lock.text());
    switch (look.verdict) {
      case platform::LockLook::kHeld:
        Add(Finding::kLock, at,
            "Lock: a run waits at " + name + " for as long as its holder (" + Shown(look.holder) +
                ") keeps it; Ctrl-C ends the wait.");
        break;
      case platform::LockLook::kHolderGone:
      case platform::LockLook::kBeforeBoot:
        Add(Finding::kLock, at, "Lock: a run removes " + name + " at once: its holder is gone.").changes = {
            HostOf(lock.text())};
        break;
      default:
        Add(Finding::kLock, at,
            "Lock: a run waits about " + std::to_string(kit::StaleLockSeconds()) + " seconds at " + name +
                " (a lock of another program), then removes it.")
            .changes = {HostOf(lock.text())};
        break;
    }
  }

  // Told at the first game of the rewrite that keeps it, with the run's
  // first file of the backup where the run makes it.
  void WouldKeep(const platform::DosName& name, const platform::KeptEntry& at) override {
    if (contexts_.empty()) return;
    const Context game{contexts_.back().sweep, {contexts_.back().games.front()}, {}};
    Finding& f =
        Add(Finding::kKeeps, game,
            "Backup: a run keeps the old " + Shown(name.text()) + " first, as " + Shown(std::string(kBackupDir)) +
                "\\" + at.below + (at.copy ? " (a copy: the backup lies on another device)." : "."));
    f.changes = {at.host};
    if (backup.empty()) {
      backup = Shown(BackupDirOf(dos_)) + "\\" + at.below.substr(0, at.below.find('\\'));
      restore = "sh " + kit::ShellWord(platform::HostJoin(at.run, std::string(kit::kRestoreScript)));
      f.changes.push_back(platform::HostJoin(at.run, std::string(kit::kRestoreScript)));
    }
  }

  void WouldReplace(const platform::DosName& target, uint64_t size) override {
    if (contexts_.empty()) return;
    Context& c = contexts_.back();
    c.replaced = true;
    if (!c.list.empty()) return;  // the lines a list's rewrite replaces are told game by game
    const uint8_t n = c.games.front();
    if (c.sweep == kPlayerFiles) {
      const uint64_t players = size / PlayerRecord::kSize;
      Add(Finding::kConverts, c,
          "Player file: Players.Krv, " + std::to_string(players) + " player" + (players == 1 ? "" : "s") + " of " +
              std::to_string(OldPlayerRecord::kSize) + " bytes, would become Player.Krv (" +
              std::to_string(PlayerRecord::kSize) + " bytes each).")
          .changes = {HostOf(target.text()), HostOf(OldPlayerFileName(dos_, n))};
    } else if (c.sweep == kConfigurations) {
      const uint64_t records = size / kit::ConfigRecord::kSize;
      Add(Finding::kConverts, c,
          "Configuration: " + std::to_string(records * OldConfigRecord::kSize) +
              " bytes of version 1.0, would become " + std::to_string(size) + " bytes.")
          .changes = {HostOf(target.text())};
    }
  }

 private:
  // The step or the rewrite of a list that runs now.
  struct Context {
    Sweep sweep;
    std::vector<uint8_t> games;
    Text list;  // the list a rewrite of the first sweep works on
    bool replaced = false;
  };

  std::string HostOf(const std::string& name) {
    std::string host;
    return dos_.files().HostPath(name, &host) == platform::DosError::kOk ? host : std::string();
  }

  Finding& Add(Finding::Kind kind, const Context& c, std::string text) {
    Finding& f = findings.emplace_back();
    f.kind = kind;
    f.sweep = c.sweep;
    f.games = c.games;
    f.text = std::move(text);
    return f;
  }

  // A failure met again is told once, for every game it stops.
  void Failed(const Context& c, const RunWouldEnd& end) {
    Finding f;
    f.kind = Finding::kFails;
    f.sweep = c.sweep;
    f.games = c.games;
    f.end = end;
    f.subject = c.list;
    f.file = dos_.failed_file();
    for (Finding& told : findings) {
      if (told.kind != Finding::kFails || !SameFailure(told, f)) continue;
      for (const uint8_t g : f.games) {
        if (std::find(told.games.begin(), told.games.end(), g) == told.games.end()) told.games.push_back(g);
      }
      return;
    }
    findings.push_back(std::move(f));
  }

  Dos& dos_;
  std::vector<Context> contexts_;
};

std::string Plural(uint64_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string GameList(const std::vector<uint8_t>& games) {
  std::string list;
  for (size_t i = 0; i < games.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == games.size() ? " and " : ", ") + std::to_string(games[i]);
  }
  return list;
}

void ReportFailure(std::string& out, const Finding& f, bool where_it_ends) {
  std::string label = f.sweep == SweepWatcher::kLaunchLines   ? "Launch line"
                      : f.sweep == SweepWatcher::kPlayerFiles ? "Player file"
                                                              : "Configuration";
  if (!f.subject.empty()) {
    label += " (the one rewrite of " + Shown(f.subject) + " for game" + (f.games.size() == 1 ? " " : "s ") +
             GameList(f.games) + ")";
  }
  ReportLines(
      out, label + (where_it_ends ? ": a run ends here, with" : ": fails too, though a run ends before it") + ":", 2);
  ReportLines(out, f.end->line, 4);
  if (!f.end->note.empty()) ReportLines(out, f.end->note, 4);
}

}  // namespace

const Finding* DryRun::RunEnd() const {
  for (const Finding& f : findings) {
    if (f.kind == Finding::kFails) return &f;
  }
  return nullptr;
}

DryRun RehearseUpgrade(Dos& dos) {
  Watcher watcher(dos);
  UpdateFiles(dos, {}, &watcher);
  DryRun run{std::move(watcher.findings), {}, watcher.backup, watcher.restore};
  bool ended = false;
  for (Finding& f : run.findings) {
    f.reached = !ended;
    ended = ended || f.kind == Finding::kFails;
  }
  for (int i = 0; i <= 255; ++i) {
    const uint8_t n = static_cast<uint8_t>(i);
    bool present = false;
    const auto twins = platform::WhereItWouldEnd([&] { present = kit::DirExists(dos, kit::GameDirOf(dos, n)); });
    const bool found = std::any_of(run.findings.begin(), run.findings.end(), [n](const Finding& f) {
      return std::find(f.games.begin(), f.games.end(), n) != f.games.end();
    });
    if (present || twins || found) run.games.push_back(n);
  }
  return run;
}

int ReportDryRun(Dos& dos, std::string& out) {
  const DryRun run = RehearseUpgrade(dos);
  const Finding* run_end = run.RunEnd();
  ReportLines(out, "upgrade --dry-run: what upgrade would do now; nothing has been changed.");
  out += "\n";
  out += platform::DriveLines(dos.files().drives());
  ReportLines(out, "Program directory: " + platform::ShownAt(dos.files(), kit::ProgramDir(dos)));
  for (const uint8_t n : run.games) {
    const Text dir = kit::GameDirOf(dos, n);
    out += "\n";
    ReportLines(out,
                "Game " + std::to_string(n) + ": " + platform::ShownAt(dos.files(), dir.substr(0, dir.size() - 1)));
    bool told = false;
    for (const Finding& f : run.findings) {
      if (std::find(f.games.begin(), f.games.end(), n) == f.games.end()) continue;
      told = true;
      if (f.kind != Finding::kFails) {
        ReportLines(out, f.text + (f.reached ? "" : " Not reached by the run."), 2);
        if (!f.to_type.empty()) platform::ReportLineToType(out, f.to_type);
      } else if (f.games.front() == n) {
        ReportFailure(out, f, &f == run_end);
      } else {
        ReportLines(out,
                    "Launch line: it waits in the one rewrite of " + Shown(f.subject) +
                        ", whose failure is told at game " + std::to_string(f.games.front()) + ".",
                    2);
      }
    }
    if (!told) ReportLines(out, "No file of the add-on; nothing to do.", 2);
  }

  uint64_t converts = 0, passes_over = 0, converts_beyond = 0, fails_beyond = 0;
  for (const Finding& f : run.findings) {
    if (f.kind == Finding::kConverts) ++(f.reached ? converts : converts_beyond);
    if (f.kind == Finding::kPassesOver && f.reached) ++passes_over;
    if (f.kind == Finding::kFails && &f != run_end) ++fails_beyond;
  }
  out += "\n";
  std::string summary = Plural(run.games.size(), "game directory", "game directories") + ". A run would convert " +
                        Plural(converts, "file or line", "files or lines") + " and pass over " +
                        std::to_string(passes_over);
  // Where the old files would go, and the line that puts them back.
  const auto backup_lines = [&] {
    const bool keeps = std::any_of(run.findings.begin(), run.findings.end(),
                                   [](const Finding& f) { return f.kind == Finding::kKeeps && f.reached; });
    if (!keeps) return;
    ReportLines(out, "A run keeps each file it changes, as it was, in " + run.backup +
                         " first; afterwards, this line puts them back:");
    platform::ReportLineToType(out, run.restore);
  };
  if (!run_end) {
    ReportLines(out, summary + ", then end with \"All done!\".");
    backup_lines();
    return 0;
  }
  ReportLines(out, summary + ", then end at game " + std::to_string(run_end->games.front()) + " with \"" +
                       run_end->end->line + "\".");
  ReportLines(out, "Not reached by the run: " + Plural(converts_beyond, "conversion", "conversions") + " and " +
                       Plural(fails_beyond, "failure", "failures") +
                       " more. Mend every failure told above, then run the dry run again.");
  backup_lines();
  return 0;
}

}  // namespace upgrade
