#include "kit/failure_note.h"

#include "dos/cp437.h"
#include "dos/failure_cause.h"

namespace kit {
namespace {

using Cause = platform::FailureCause;
using Diagnosis = platform::DosFiles::Diagnosis;

// What the sysop can do about `cause`. It ends with ", then run <program>
// again.", unless it is itself a sentence that tells how to run it ("@"
// stands for the program's name).
std::string RemedyOf(const Cause& cause, const Diagnosis& d) {
  switch (cause.kind) {
    case Cause::kTooLong: return "Use a shorter path";
    case Cause::kNotDos:
    case Cause::kFileInTheWay:
    case Cause::kNoPath: return "Correct the path that names it";
    case Cause::kNoDrive: {
      const char letter = static_cast<char>('A' + d.drive);
      return std::string("Set DOS_DRIVE_") + letter + " to the host directory of drive " + letter + ":";
    }
    case Cause::kNoDirectory: return "Make the directory, or correct the path that names it";
    case Cause::kPipe:
    case Cause::kDevice:
    case Cause::kSpecial: return "Put the regular file back in its place";
    case Cause::kDirectory: return "Move the directory out of the way";
    case Cause::kReadOnly: return "Make it writable (chmod u+w)";
    case Cause::kUserMayNotWrite: return "Run @ as a user who may write it (the board's own user).";
    case Cause::kDirectoryRefuses: return "Run @ as a user who may (the board's own user).";
    case Cause::kRefused: return "Check the permissions of the file and of its directory";
    case Cause::kGoneMeanwhile: return "Check the file";
    case Cause::kNoFile: return "Put the file back, or correct the path that names it";
    case Cause::kTooManyOpenFiles: return "Raise the limit of open files (ulimit -n)";
    case Cause::kChangedMeanwhile: return "Wait until the other program is done";
    case Cause::kForeignLink: return "Replace the link by what it stands for, or run @ as the link's owner.";
    case Cause::kTooShort: return "Restore the file from a backup";
    case Cause::kDiskFull: return "Make room on the disk";
    case Cause::kReadOnlyFileSystem: return "Mount it for writing";
    case Cause::kWriteFault:
    case Cause::kReadFault: return "Check the disk; the system's log tells more";
    case Cause::kSystemFailure: return "The system's log may tell more";
    case Cause::kNotOpen: return "Report the fault";
  }
  return "Report the fault";
}

// Where a name leads under drive C: only because DOS_DRIVE_C is not set,
// the sysop may not know that C: is the host's root.
std::string DriveNote(const platform::DosFiles& files, const Diagnosis& d) {
  if (!files.drives().IsDefault(d.drive)) return {};
  return " Drive C: is the host's / because DOS_DRIVE_C is not set; set it to the directory that LORD's emulator "
         "mounts as C:.";
}

bool LookedInVain(const Diagnosis& d) { return d.kind == Diagnosis::kMissing || d.kind == Diagnosis::kNoDirectory; }

// The directory a file was looked for in: "C:\LORD" of "C:\LORD\3rdparty.dat",
// "C:\" of "C:\3rdparty.dat".
std::string DirectoryOf(const std::string& name) {
  const size_t slash = name.find_last_of('\\');
  if (slash == std::string::npos) return name;
  return name.substr(0, slash == 2 && name[1] == ':' ? slash + 1 : slash);
}

// "C:\DOORS\KORV\Korv2\Korvane.Cfg (/srv/bbs/DOORS/KORV/Korv2/Korvane.Cfg)
// names C:\NOLORD: " and what to do, for a path that a file named.
std::string NamedIn(platform::DosFiles& files, const Doing& doing) {
  const std::string host = files.Diagnose(doing.named_in).host;
  return platform::Shown(doing.named_in) + (host.empty() ? "" : " (" + host + ")") + " names " +
         platform::Shown(DirectoryOf(doing.name)) + ": " + doing.remedy;
}

}  // namespace

std::string NotFoundNote(platform::DosFiles& files, std::string_view what, const DosName& name) {
  const Diagnosis d = files.Diagnose(name);
  std::string note = std::string(what) + " " + platform::Shown(name.text()) + " was not found";
  if (d.kind == Diagnosis::kNoDirectory) {
    note += ": there is no directory " + platform::MissingDirectory(d);
  } else if (!d.host.empty()) {
    note += " at " + d.host;
  }
  return note + "." + (LookedInVain(d) ? DriveNote(files, d) : "");
}

namespace {

// The note of FailureNote, from the look `d`; `files`, where the name is a
// DOS name, also tells where a path came from and what drive C: is.
std::string NoteFrom(platform::DosFiles* files, DosError err, const Doing& doing, const Diagnosis& d,
                     std::string_view program) {
  // The program's own word on the cause goes with its own remedy.
  const Cause cause = doing.why.empty() ? platform::CauseOf(err, d) : Cause{};
  const std::string& words = doing.why.empty() ? cause.words : doing.why;
  std::string remedy = !doing.remedy.empty() && doing.named_in.empty() ? doing.remedy
                       : doing.why.empty()                             ? RemedyOf(cause, d)
                                           : "Restore the file from a backup, or remove it if it is not needed";
  // Where a directory is missing, its host path says where the file was
  // looked for.
  const bool host_shown = !d.host.empty() && d.kind != Diagnosis::kNoDirectory;
  const bool not_found = err == DosError::kFileNotFound || err == DosError::kPathNotFound;
  // The search goes on after the name put in, whatever the name holds.
  for (size_t at = remedy.find('@'); at != std::string::npos; at = remedy.find('@', at + program.size())) {
    remedy.replace(at, 1, program);
  }
  if (files != nullptr && not_found && !doing.named_in.empty()) remedy = NamedIn(*files, doing);
  if (!remedy.ends_with('.')) remedy += ", then run " + std::string(program) + " again.";
  return std::string(doing.verb) + " " + platform::Shown(doing.name) + (host_shown ? " (" + d.host + ")" : "") + ": " +
         words + ". " + (doing.also.empty() ? "" : doing.also + " ") + remedy +
         (files != nullptr && not_found && LookedInVain(d) ? DriveNote(*files, d) : "");
}

}  // namespace

std::string FailureNote(platform::DosFiles& files, DosError err, const Doing& doing, std::string_view program) {
  if (doing.verb == nullptr || doing.name.empty()) return {};
  return NoteFrom(&files, err, doing, files.Diagnose(doing.name), program);
}

std::string FailureNoteAt(DosError err, const Doing& doing, const Diagnosis& d, std::string_view program) {
  if (doing.verb == nullptr || doing.name.empty()) return {};
  return NoteFrom(nullptr, err, doing, d, program);
}

void Fail(Dos& dos, DosError err, const Doing& doing, const std::source_location& where, int step) {
  std::string note = platform::ExplainedRefusal(err) ? dos.files().TakeNote() : std::string();
  if (note.empty()) {
    const std::string& path = dos.program_path();
    note = FailureNote(dos.files(), err, doing, path.substr(path.find_last_of("\\:") + 1));
  }
  dos.Fail(err, where, step, std::move(note), doing.name);
}

}  // namespace kit
