// The add-on's line in LORD's list of add-ons, "3rdparty.dat": version 1.0
// started the game executable directly, version 1.5 calls the launcher
// batch. Each game's line is replaced in the list its configuration names.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/backup.h"
#include "kit/entry.h"
#include "upgrade/convert_records.h"
#include "upgrade/sweep_watcher.h"

namespace upgrade {

/// The 1.0 first line of game n's entry: "C:\BBS\ADDON\Korvane /N* /E 3".
using kit::OldLaunchLine;

/// The list that game n's configuration (read in the 1.0 layout) names,
/// which must be there: a configuration that cannot be read or a list that
/// is missing ends the program, at the place of the caller.
Text ListOfGame(Dos& dos, uint8_t n, const std::source_location& where = std::source_location::current());

/// The conversion of the games' lines, game after game. The games that
/// name one list, one after the other, have their lines replaced in one
/// rewrite of it: the list ends as one rewrite per game would leave it, the
/// lines of later games waiting while earlier ones are read. A runtime
/// failure rewrites what waits first, as the games before it would have.
/// With a watcher, each rewrite is only rehearsed, and told to it. Each
/// list is kept in `backup` (when given) before its rewrite takes its place.
class EntryConversion {
 public:
  explicit EntryConversion(Dos& dos, SweepWatcher* watcher = nullptr, kit::Backup* backup = nullptr)
      : dos_(dos), watcher_(watcher), backup_(backup) {}
  /// Game n's line: its configuration is read now (a failure ends the
  /// program), its list rewritten when a game of another list comes, or at
  /// Finish.
  void Add(uint8_t n, const std::source_location& where = std::source_location::current());
  /// Rewrites the list that waits; true when any line of any list was
  /// replaced.
  bool Finish();
  /// The lines that differ from a converted game's 1.0 line only in letter
  /// case, which stay for the sysop to edit: each list with how many it
  /// holds, in the order the lists were rewritten.
  const std::vector<std::pair<Text, size_t>>& left() const { return left_; }

 private:
  // A game's line that waits: the 1.5 line that replaces its 1.0 line, and
  // what the rewrite found of it.
  struct Waiting {
    Text line;
    uint8_t game;
    int found = 0;
    std::vector<std::string> other_case;
  };

  void Rewrite();
  void RewriteList();
  void RehearseList();
  void Put(kit::NewFile& out, std::string_view line);
  bool StandsAsWritten();

  Dos& dos_;
  SweepWatcher* watcher_;
  kit::Backup* backup_;
  Text list_;                                          // the list whose lines wait
  std::map<std::string, Waiting, std::less<>> lines_;  // by each waiting game's 1.0 line
  bool replaced_ = false;
  std::vector<std::pair<Text, size_t>> left_;
  std::string written_;  // the bytes the rewrite of the list wrote
  std::unique_ptr<platform::Dos::BeforeFailure> before_failure_;
};

/// Rewrites the list in the LORD directory that game n's configuration
/// names, every line that equals the game's 1.0 line replaced by its 1.5
/// launch line and every other line carried over unchanged. True when a
/// line was replaced.
bool ConvertEntry(Dos& dos, uint8_t n);

}  // namespace upgrade
