// upgrade --dry-run: what a run would do now, game by game, without its
// question and without changing a file. It runs the run's own sweeps, on
// files it only looks at, each rewrite rehearsed up to the step that
// would change the disk, and goes on past the place where the run would
// end, so that what lies beyond it is told too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos.h"

namespace upgrade {

/// One thing the dry run finds, in the order the run meets it.
struct Finding {
  enum Kind {
    kConverts,    // a file or a line that the run converts
    kPassesOver,  // one the run leaves as it is, though it looks like one of 1.0
    kNothingToDo,
    kLock,   // a lock file in the way: the run waits for it, or removes it
    kKeeps,  // a file the run keeps in its backup before it changes it
    kFails,  // a runtime failure; the first one is where the run ends
  };
  Kind kind = kNothingToDo;
  int sweep = 1;                             // 1 to 3, as SweepWatcher::Sweep
  std::vector<uint8_t> games;                // the games it is told for: one, or those of one rewrite of a list
  std::string text;                          // what the report says of it (UTF-8), for all but kFails
  std::string to_type;                       // a line it tells the sysop to type by hand, printed whole after text
  std::vector<std::string> changes;          // the host paths of the entries the run changes by it
  std::optional<platform::RunWouldEnd> end;  // kFails: what the run writes there
  std::string subject;                       // kFails: the list rewritten, or "" for a game's step
  std::string file;                          // kFails: the DOS name of the file it is about, if known
  bool reached = true;                       // false when the run ends before it comes to it
};

/// What the dry run found.
struct DryRun {
  std::vector<Finding> findings;
  std::vector<uint8_t> games;  // the games whose directory is there (or cannot be told apart from another)
  std::string backup;          // the DOS name of the run's directory in the backup, when it keeps a file
  std::string restore;         // the line that puts back what it kept
  /// The first failure, where the run ends; nullptr when the run ends with
  /// "All done!".
  const Finding* RunEnd() const;
};

/// Runs the sweeps on `dos`, which must only look (platform::RunReport),
/// and gathers what they meet.
DryRun RehearseUpgrade(platform::Dos& dos);

/// Appends the report to `out`; returns the exit code (0).
int ReportDryRun(platform::Dos& dos, std::string& out);

}  // namespace upgrade
