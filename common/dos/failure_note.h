// The lines that follow a runtime error line: what the failing operation
// was doing, to which file (its DOS name and its host path), why it failed
// in words, and what the sysop can do about it.
#pragma once

#include <string>
#include <string_view>

#include "dos/dos_error.h"
#include "dos/dos_files.h"

namespace platform {

/// What a failing operation was doing. It refers to its texts: make it in
/// the call that fails, not ahead of it.
struct Doing {
  Doing() = default;
  Doing(const char* verb, const DosName& name, std::string_view why = {}) : verb(verb), name(name.text()), why(why) {}

  const char* verb = nullptr;  // "Reading", "Deleting", ...: nothing is told without one
  std::string_view name = {};  // the DOS name of the file it worked on
  /// The cause, where the program knows it better than a look at the file
  /// can tell (a file that is no whole number of records).
  std::string_view why = {};
  /// Where a path that leads nowhere (no such file, no such directory, a
  /// bad name) came from a file (a game's configuration names LORD's
  /// directory): that file's DOS name, told with its host path, and what
  /// to do instead of the look's remedy.
  std::string_view named_in = {};
  std::string_view remedy = {};
};

/// The note for `err` met while `doing`, in sentences (not yet broken into
/// lines), from a look at the file as it stands now; `program` is the
/// program's name. Empty when `doing` tells nothing.
std::string FailureNote(DosFiles& files, DosError err, const Doing& doing, std::string_view program);

/// The note on a file the program looked for and did not find: `what` it
/// is ("LORD's list"), its DOS name, where on the host it was looked for,
/// and which directory of the way is missing.
std::string NotFoundNote(DosFiles& files, std::string_view what, const DosName& name);

}  // namespace platform
