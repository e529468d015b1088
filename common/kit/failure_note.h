// The lines that follow a runtime error line: what the failing operation
// was doing, to which file (its DOS name and its host path), why it failed
// (as the stand-in's look at the file tells it, dos/failure_cause.h, or as
// the program knows it) and what the sysop can do about it. And the note
// on a file the program looked for and did not find.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "dos/dos.h"

namespace kit {

using platform::Dos;
using platform::DosError;
using platform::DosName;

/// What a failing operation was doing. It holds its texts itself, so it
/// may be made ahead of the call that fails.
struct Doing {
  Doing() = default;
  Doing(const char* verb, const DosName& name, std::string_view why = {}) : verb(verb), name(name.text()), why(why) {}

  const char* verb = nullptr;  // a literal, "Reading", "Deleting", ...: nothing is told without one
  std::string name;            // the DOS name of the file it worked on
  /// The cause, where the program knows it better than a look at the file
  /// can tell (a file that is no whole number of records).
  std::string why;
  /// Where a path that leads nowhere (no such file, no such directory, a
  /// bad name) came from a file (a game's configuration names LORD's
  /// directory): that file's DOS name, told with its host path, and what
  /// to do instead of the look's remedy.
  std::string named_in;
  std::string remedy;
  /// What the note tells after the cause, before the remedy (sentences).
  std::string also;
};

/// The note for `err` met while `doing`, in sentences (not yet broken into
/// lines), from a look at the file as it stands now; `program` is the
/// program's name. Empty when `doing` tells nothing.
std::string FailureNote(platform::DosFiles& files, DosError err, const Doing& doing, std::string_view program);

/// The same for an entry that no DOS name reaches (one below the backup
/// directory, whose names may be longer than DOS takes), as the look `d`
/// found it: its host path `d.host` is told after the DOS name of `doing`.
/// A `doing.remedy` stands instead of the look's remedy.
std::string FailureNoteAt(DosError err, const Doing& doing, const platform::DosFiles::Diagnosis& d,
                          std::string_view program);

/// The note on a file the program looked for and did not find: `what` it
/// is ("LORD's list"), its DOS name, where on the host it was looked for,
/// and which directory of the way is missing.
std::string NotFoundNote(platform::DosFiles& files, std::string_view what, const DosName& name);

/// Ends the program with the runtime failure `err` at the place of `where`
/// (and `step` of a shared routine called there), the note telling what
/// `doing` was doing (FailureNote; for a name that two entries answer to,
/// the file services' word of them).
[[noreturn]] void Fail(Dos& dos, DosError err, const Doing& doing, const std::source_location& where, int step = 0);

}  // namespace kit
