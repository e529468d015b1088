/*
 * Turns a failed file operation into sentences for the sysop: what was being done, to which file,
 * why it failed and what to do. A fresh look by Diagnose supplies the facts. ErrorWords then picks
 * a cause and a remedy from the error code, handing path and access errors to helpers that choose
 * by what the look found, and FailureNote joins the parts. NotFoundNote skips that table and tells
 * only where the file was looked for. The look comes after the failure, so it can disagree with
 * the error code, and some branches exist for that.
 */
#include "dos/failure_note.h"

#include "dos/report.h"

namespace platform {
namespace {

using Diagnosis = DosFiles::Diagnosis;

// Drive 0 is A, so 2 gives "DOS_DRIVE_C".
std::string DriveVar(int drive) { return std::string("DOS_DRIVE_") + static_cast<char>('A' + drive); }

// A remedy ends with ", then run <program> again.", unless it is itself a
// sentence that tells how to run it ("@" stands for the program's name).
struct Words {
  // A clause without a full stop: FailureNote puts it after a colon and adds the stop itself.
  std::string cause;
  std::string remedy;
};

// Words for kPathNotFound. A kind without a case here does not explain that error, so the default
// only repeats what the error said.
Words PathWords(const Diagnosis& d) {
  switch (d.kind) {
    case Diagnosis::kTooLong: return {"the name is longer than the 79 characters DOS takes", "Use a shorter path"};
    case Diagnosis::kNotDos:
      return {"DOS cannot name it (a character DOS refuses, or a drive letter that is none)",
              "Correct the path that names it"};
    case Diagnosis::kNoDrive: {
      const std::string letter(1, static_cast<char>('A' + d.drive));
      return {"drive " + letter + ": stands for no host directory, because " + DriveVar(d.drive) + " is not set",
              "Set " + DriveVar(d.drive) + " to the host directory of drive " + letter + ":"};
    }
    case Diagnosis::kNoDirectory: {
      const std::string where = Shown(d.missing) + (d.missing_host.empty() ? "" : " (" + d.missing_host + ")");
      // With a file holding the name, making the directory cannot work, so only correcting the
      // path is advised.
      if (d.file_in_the_way) {
        return {where + " is a file, not a directory", "Correct the path that names it"};
      }
      return {"there is no directory " + where, "Make the directory, or correct the path that names it"};
    }
    default: return {"DOS found no such path", "Correct the path that names it"};
  }
}

// Goes from the entry itself to its directory: an entry that explains the refusal returns at once,
// and what is left, a missing file included, is put down to the directory or, last, to the system.
Words AccessWords(const Diagnosis& d) {
  switch (d.kind) {
    case Diagnosis::kPipe: return {"it is a named pipe, not a file", "Put the regular file back in its place"};
    case Diagnosis::kDevice: return {"it is a device, not a file", "Put the regular file back in its place"};
    case Diagnosis::kOther:
      return {"it is a socket or another special entry, not a file", "Put the regular file back in its place"};
    case Diagnosis::kDirectory: return {"it is a directory, not a file", "Move the directory out of the way"};
    case Diagnosis::kFile:
      // Tested before the user's rights, so a file with both flags set gets the chmod advice.
      if (d.read_only) return {"it is read-only", "Make it writable (chmod u+w)"};
      if (d.user_may_not_write) {
        return {"the running user may not write it", "Run @ as a user who may write it (the board's own user)."};
      }
      // The file itself explains nothing, but making or removing an entry needs write permission
      // on the directory, which is tested next.
      break;
    default: break;
  }
  if (!d.dir_writable) {
    return {"the running user may not make or remove files in its directory",
            "Run @ as a user who may (the board's own user)."};
  }
  return {"the system refused the access", "Check the permissions of the file and of its directory"};
}

Words ErrorWords(DosError err, const Diagnosis& d, std::string_view why) {
  // The caller's own cause wins over both the error code and the look.
  if (!why.empty()) return {std::string(why), "Restore the file from a backup, or remove it if it is not needed"};
  switch (err) {
    case DosError::kFileNotFound:
      // The look found the file although the operation did not, so it came back in between.
      if (d.kind == Diagnosis::kFile) return {"it was gone at the moment the program needed it", "Check the file"};
      return {"there is no such file", "Put the file back, or correct the path that names it"};
    case DosError::kPathNotFound: return PathWords(d);
    case DosError::kTooManyOpenFiles: return {"too many files are open", "Raise the limit of open files (ulimit -n)"};
    case DosError::kAccessDenied: return AccessWords(d);
    case DosError::kFileChanged:
      return {"another program changed it while this one made its new content, so it is left as the other wrote it",
              "Wait until the other program is done"};
    case DosError::kDiskReadError: return {"it is too short for a whole record", "Restore the file from a backup"};
    case DosError::kDiskWriteError:
      return {"the disk is full, or a limit of the file size (ulimit -f) or of the disk quota was reached",
              "Make room on the disk"};
    case DosError::kWriteProtected: return {"the file system is read-only", "Mount it for writing"};
    case DosError::kWriteFault:
      return {"the disk reported a write fault", "Check the disk; the system's log tells more"};
    case DosError::kReadFault: return {"the disk reported a read fault", "Check the disk; the system's log tells more"};
    case DosError::kGeneralFailure:
      return {"the system reported a failure of its own", "The system's log may tell more"};
    default: return {"the file was not open", "Report the fault"};
  }
}

// Where a name leads under drive C: only because DOS_DRIVE_C is not set,
// the sysop may not know that C: is the host's root.
std::string DriveNote(const DosFiles& files, const Diagnosis& d) {
  if (!files.drives().IsDefault(d.drive)) return {};
  // Begins with a blank because both callers append it directly after a full stop.
  return " Drive C: is the host's / because DOS_DRIVE_C is not set; set it to the directory that LORD's emulator "
         "mounts as C:.";
}

// Only in these cases can a wrongly mapped drive be why nothing was found.
bool LookedInVain(const Diagnosis& d) { return d.kind == Diagnosis::kMissing || d.kind == Diagnosis::kNoDirectory; }

// The directory a file was looked for in: "C:\LORD" of "C:\LORD\3rdparty.dat",
// "C:\" of "C:\3rdparty.dat".
std::string DirectoryOf(const std::string& name) {
  const size_t slash = name.find_last_of('\\');
  if (slash == std::string::npos) return name;
  // In "C:\3rdparty.dat" the backslash is at 2 and three characters are kept, since "C:" alone
  // would mean the drive's current directory. In "C:\LORD\3rdparty.dat" it is at 7 and is cut off.
  return name.substr(0, slash == 2 && name[1] == ':' ? slash + 1 : slash);
}

// "C:\DOORS\KORV\Korv2\Korvane.Cfg (/srv/bbs/DOORS/KORV/Korv2/Korvane.Cfg)
// names C:\NOLORD: " and what to do, for a path that a file named.
std::string NamedIn(DosFiles& files, const Doing& doing) {
  const std::string from(doing.named_in);
  // A second look, at the file that holds the path, just for its host path.
  const std::string host = files.Diagnose(from).host;
  return Shown(from) + (host.empty() ? "" : " (" + host + ")") + " names " +
         Shown(DirectoryOf(std::string(doing.name))) + ": " + std::string(doing.remedy);
}

}  // namespace

std::string NotFoundNote(DosFiles& files, std::string_view what, const DosName& name) {
  const Diagnosis d = files.Diagnose(name);
  std::string note = std::string(what) + " " + Shown(name.text()) + " was not found";
  if (d.kind == Diagnosis::kNoDirectory) {
    note += ": there is no directory " + Shown(d.missing) + (d.missing_host.empty() ? "" : " (" + d.missing_host + ")");
  } else if (!d.host.empty()) {
    note += " at " + d.host;
  }
  return note + "." + (LookedInVain(d) ? DriveNote(files, d) : "");
}

std::string FailureNote(DosFiles& files, DosError err, const Doing& doing, std::string_view program) {
  // Without a verb or a name there is nothing to tell, and no look is made.
  if (doing.verb == nullptr || doing.name.empty()) return {};
  const std::string name(doing.name);
  const Diagnosis d = files.Diagnose(name);
  const Words words = ErrorWords(err, d, doing.why);
  // Where a directory is missing, its host path says where the file was
  // looked for.
  const bool host_shown = !d.host.empty() && d.kind != Diagnosis::kNoDirectory;
  // Only these two errors mean that the path led nowhere, so only they bring in the naming file
  // and the drive note.
  const bool not_found = err == DosError::kFileNotFound || err == DosError::kPathNotFound;
  std::string remedy = words.remedy;
  // The search goes on after the name put in, whatever the name holds.
  for (size_t at = remedy.find('@'); at != std::string::npos; at = remedy.find('@', at + program.size())) {
    // With the program "a@b", the "@" of "Run @ as" is at 4 and the search resumes at 7; resuming
    // at 4 would find the inserted "@" again and never end.
    remedy.replace(at, 1, program);
  }
  // Done after the replacement, so an "@" in a path or in the caller's remedy stays as it is.
  if (not_found && !doing.named_in.empty()) remedy = NamedIn(files, doing);
  // The final full stop decides: "Make room on the disk" gets the ending, "Run @ as a user who may
  // (the board's own user)." does not.
  if (!remedy.ends_with('.')) remedy += ", then run " + std::string(program) + " again.";
  // For a read-only file this gives, for example, "Deleting C:\A.DAT (/srv/A.DAT): it is
  // read-only. Make it writable (chmod u+w), then run SETUP again."
  return std::string(doing.verb) + " " + Shown(name) + (host_shown ? " (" + d.host + ")" : "") + ": " + words.cause +
         ". " + remedy + (not_found && LookedInVain(d) ? DriveNote(files, d) : "");
}

}  // namespace platform
