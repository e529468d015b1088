/*
 * Saves a file's old entry before the caller changes it, and builds the shell script that copies
 * saved files back. Keep hands a name to files_ once per run, or in a rehearsal only asks what
 * keeping it would do; MakeDurable then pushes what was kept to the disk, which has to happen
 * before a new file takes the old one's place. A failure in either doesn't return: dos_.Fail ends
 * the program with a note drawn from the KeepFailure.
 */
#include "kit/backup.h"

#include <cerrno>

#include "dos/cp437.h"
#include "kit/failure_note.h"

namespace kit {
namespace {

using platform::KeepFailure;

// Why the file system gave no second name, for the note of a failed copy.
std::string NoLinkWhy(int err) {
  // Each phrase completes "It was copied, as ..., and the copy failed.", so it is a clause without
  // a full stop.
  switch (err) {
    case EXDEV: return "the backup lies on another file system";
    case EMLINK: return "the file has as many links as it may have";
    default: return "the file system takes no link of it there";
  }
}

const char* VerbOf(KeepFailure::Step step) {
  switch (step) {
    case KeepFailure::kDirectory: return "Making in the backup the directory for";
    case KeepFailure::kScript: return "Writing RESTORE.SH into the backup, before it keeps";
    case KeepFailure::kCopy: return "Copying into the backup";
    default: return "Keeping in the backup";
  }
}

}  // namespace

// The script leaves every directory of the board as it is (cp --parents
// makes only the ones that are missing, and gives them the backup's); a
// name removed first lets a read-only file, or the very file the backup
// holds, be put back too. The names of unfinished copies ("$$$") are
// passed over.
std::string RestoreScript(const platform::DriveMap& drives) {
  // One arm per drive that has a root: drive 2 at /srv/bbs gives "C) to=/srv/bbs ;;". A directory
  // of any other name reaches the last arm, which stops the script.
  std::string cases;
  for (int drive = 0; drive < 26; ++drive) {
    if (drives.Root(drive).empty()) continue;
    cases +=
        "    " + std::string(1, static_cast<char>('A' + drive)) + ") to=" + ShellWord(drives.Root(drive)) + " ;;\n";
  }
  // The parentheses confine the inner cd, so the next $drive is again looked up beside the script.
  // find prints paths such as ./LORD/X, which --parents rebuilds below $to. A failed cp makes find
  // fail, and set -e then ends the script.
  return "# Puts back the files kept in this directory, each over the one at its\n"
         "# place on the board, as it was before it was changed or removed. The\n"
         "# files of each drive lie under its letter, at their DOS paths.\n"
         "#   sh RESTORE.SH\n"
         "set -e\n"
         "cd \"$(dirname \"$0\")\"\n"
         "for drive in *; do\n"
         "  [ -d \"$drive\" ] || continue\n"
         "  case \"$drive\" in\n" +
         cases +
         "    *) echo \"RESTORE.SH: drive $drive: has no host directory here; its files stay in $PWD/$drive\" >&2\n"
         "       exit 1 ;;\n"
         "  esac\n"
         "  (cd \"$drive\" && find . ! -type d ! -name '*.$$$*' -exec cp -a --parents --remove-destination -t \"$to\" "
         "{} +)\n"
         "done\n"
         "echo \"Put back the files kept in $PWD.\"\n";
}

std::string ShellWord(const std::string& text) {
  // A character listed here goes unquoted into the script's to= and the sysop's command line, so
  // it must mean nothing to the shell in either.
  static constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./,:+@%=-";
  // Empty text must be quoted, or the word would vanish from the command.
  if (!text.empty() && text.find_first_not_of(kPlain) == std::string::npos) return text;
  std::string word = "'";
  // Nothing can escape a quote inside single quotes, so the word is closed, an escaped quote added
  // and the word reopened: it's becomes 'it'\''s'.
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

Backup::Backup(Dos& dos, const DosName& dir, Rehearsal* rehearsal)
    : dos_(dos),
      dir_(dir),
      rehearsal_(rehearsal),
      files_(dos.files(), dir, std::string(kRestoreScript), RestoreScript(dos.files().drives())) {}

std::string Backup::RunDir() const { return dir_.text() + "\\" + std::to_string(files_.run()); }

std::string Backup::RestoreCommand() const {
  return "sh " + ShellWord(platform::HostJoin(files_.run_host(), std::string(kRestoreScript)));
}

void Backup::Keep(const DosName& name, const platform::FileVersion& read, const std::source_location& where, int step,
                  const std::string& changed) {
  // A later keep of the same name returns here, so the run's own changes never replace the entry
  // first found. Inserting before the attempt is harmless, as a failure ends the program.
  if (!kept_.insert(dos_.files().DosKey(name)).second) return;
  platform::KeptEntry at;
  KeepFailure why;
  const DosError err = rehearsal_ ? files_.WouldKeep(name, &at, &why) : files_.Keep(name, read, &at, &why);
  if (err != DosError::kOk) Fail(err, name, why, where, step, changed);
  kept_any_ = true;
  if (rehearsal_) rehearsal_->WouldKeep(name, at);
}

void Backup::MakeDurable(const std::source_location& where, int step) {
  if (rehearsal_) return;
  KeepFailure why;
  if (const DosError err = files_.MakeDurable(&why); err != DosError::kOk) {
    platform::DosFiles::Diagnosis d;
    d.host = why.host;
    Doing doing{"Pushing to the disk the backup in", RunDir()};
    doing.also = "Nothing that waited for it has been changed.";
    const std::string& path = dos_.program_path();
    dos_.Fail(err, where, step, FailureNoteAt(err, doing, d, path.substr(path.find_last_of("\\:") + 1)));
  }
}

// What the note says: the file the backup is for, where the keep failed
// and why, and that the file has not been changed.
void Backup::Fail(DosError err, const DosName& name, const KeepFailure& why, const std::source_location& where,
                  int step, const std::string& changed) {
  const std::string& path = dos_.program_path();
  // "C:\KORV\A.EXE" gives "A.EXE"; with no separator, npos + 1 wraps to 0 and the whole path
  // stays.
  const std::string program = path.substr(path.find_last_of("\\:") + 1);
  const std::string unchanged = platform::Shown(name.text()) + " has not been changed.";
  std::string note;
  if (platform::ExplainedRefusal(err)) {
    note = dos_.files().TakeNote();
  } else if (err == DosError::kFileChanged && !changed.empty()) {
    note = changed;
  } else if (why.step == KeepFailure::kBackupDir) {
    Doing doing{"Making the backup directory", dir_};
    doing.also =
        "The old " + platform::Shown(name.text()) + " is kept there before it changes: it has not been changed.";
    // A fresh look at the directory's name, since only a file standing there has this remedy.
    if (dos_.files().Diagnose(dir_).kind == platform::DosFiles::Diagnosis::kFile) {
      doing.why = "a file stands at its name";
      doing.remedy = "Move that file out of the way";
    }
    note = FailureNote(dos_.files(), err, doing, program);
  } else if (why.step == KeepFailure::kName && (why.err == 0 || why.err == ENOENT)) {
    // The file itself: gone or changed since it was read.
    note = FailureNote(dos_.files(), err, Doing{"Keeping in the backup", name}, program);
  } else {
    platform::DosFiles::Diagnosis d;
    d.host = why.host;
    // FailureNoteAt takes no look of its own, so the refusal seen in errno is passed on here.
    d.dir_writable = why.err != EACCES && why.err != EPERM;
    Doing doing{VerbOf(why.step), name};
    doing.also = unchanged;
    if (why.step == KeepFailure::kCopy) {
      doing.also = "It was copied, as " + NoLinkWhy(why.link_err) + ", and the copy failed. " + unchanged;
    }
    note = FailureNoteAt(err, doing, d, program);
  }
  dos_.Fail(err, where, step, std::move(note), name.text());
}

}  // namespace kit
