// The small file-system vocabulary both programs share: whether a file or
// a directory exists, deleting a file that may be there, the program's
// directory. The lock files are kit/locks.h.
#pragma once

#include <source_location>
#include <string_view>

#include "dos/dos.h"
#include "kit/failure_note.h"
#include "kit/text.h"

namespace kit {

/// Ends the program with the runtime failure when `err` is not kOk, at the
/// place of `where` (and `step` of a shared routine called there).
inline void FailOnError(Dos& dos, DosError err, const std::source_location& where = std::source_location::current(),
                        int step = 0) {
  if (err != DosError::kOk) dos.Fail(err, where, step);
}
/// The same, the lines after the runtime error line telling what was being
/// done to which file, and why it failed.
inline void FailOnError(Dos& dos, DosError err, const Doing& doing,
                        const std::source_location& where = std::source_location::current(), int step = 0) {
  if (err != DosError::kOk) Fail(dos, err, doing, where, step);
}

/// True when `name` (the whole text) names a file: not a directory, not a
/// missing entry, not a bad name. Fails only for a name that two host
/// entries answer to, which the program must not guess between.
bool FileExists(Dos& dos, const DosName& name, const std::source_location& where = std::source_location::current());
/// True when `path` names a directory; "C:\LORD" and "C:\LORD\" alike,
/// "" the root of the current drive. Fails only as FileExists does.
bool DirExists(Dos& dos, const DosName& path, const std::source_location& where = std::source_location::current());
/// Notes, for the end of the run, that `what` ("LORD's list") was looked for
/// as `name` and not found, and where on the host that was; told only if
/// the file is still not there when the run ends.
void NoteNotFound(Dos& dos, std::string_view what, const DosName& name);
/// Deletes the file when FileExists says it is there. A failed delete (a
/// read-only file) ends the program.
void DeleteIfExists(Dos& dos, const DosName& name);

/// The running program's directory with its trailing backslash, letters as
/// reported: "C:\DOORS\KORV\".
Text ProgramDir(const Dos& dos);
/// The same with a to z upper-cased.
Text ProgramDirUpper(const Dos& dos);

/// `dir` and a file name joined with exactly one backslash between them.
Text JoinPath(std::string_view dir, std::string_view name);

}  // namespace kit
