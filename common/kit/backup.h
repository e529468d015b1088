// The old files a run keeps before it replaces or removes them, and the
// way back: each run's own directory in the backup directory holds the old
// entries at their DOS paths (dos/backup_files.h) and RESTORE.SH, which
// copies them back over the board. A file is kept once per run, as the run
// first found it. What a rewrite keeps reaches the disk before the rewrite
// puts its new file in place (kit/rewrite.h); a file that cannot be kept,
// by a link or by a copy, ends the program before it changes.
#pragma once

#include <memory>
#include <set>
#include <source_location>
#include <string>

#include "dos/backup_files.h"
#include "kit/rewrite.h"

namespace kit {

/// The name of the file in each run's directory that puts its files back.
inline constexpr std::string_view kRestoreScript = "RESTORE.SH";

/// The shell's script that puts back the files kept beside it, each drive's
/// at the host directory `drives` gives it: copied over the board, every
/// file and link at its place (cp -a, the name removed first), no
/// directory of the board touched, the kit's own unfinished files passed
/// over.
std::string RestoreScript(const platform::DriveMap& drives);

/// `text` as one word of the shell: as it is when it holds nothing the
/// shell reads, else in single quotes.
std::string ShellWord(const std::string& text);

class Backup {
 public:
  /// The backup in the directory `dir` (a DOS name). With a `rehearsal`,
  /// nothing is kept: each keep is told to it with where it would go, and
  /// what would refuse the keep ends the program as the keep would.
  Backup(Dos& dos, const DosName& dir, Rehearsal* rehearsal = nullptr);

  /// Keeps the old entry of `name`, which the caller read as `read`, in
  /// the run's directory, unless the run kept that file already. A file
  /// that changed since it was read (with the note `changed`, when given),
  /// or that cannot be kept, ends the program at the place of `where`
  /// (`step` there), with a note that says why and that the file has not
  /// been changed.
  void Keep(const DosName& name, const platform::FileVersion& read, const std::source_location& where, int step,
            const std::string& changed = {});
  /// Pushes what was kept to the disk; a failure ends the program there.
  void MakeDurable(const std::source_location& where, int step);

  /// True once the run has kept a file (rehearsed: would have).
  bool kept() const { return kept_any_; }
  /// The DOS name of the run's directory: "C:\DOORS\KORV\HOTK10.BAK\1".
  std::string RunDir() const;
  /// Its host path.
  const std::string& RunHost() const { return files_.run_host(); }
  /// The line the sysop types to put the run's files back:
  /// "sh /srv/bbs/DOORS/KORV/HOTK10.BAK/1/RESTORE.SH".
  std::string RestoreCommand() const;

 private:
  [[noreturn]] void Fail(DosError err, const DosName& name, const platform::KeepFailure& why,
                         const std::source_location& where, int step, const std::string& changed);

  Dos& dos_;
  DosName dir_;
  Rehearsal* rehearsal_;
  platform::BackupFiles files_;
  std::set<std::string> kept_;  // the DOS keys of the files kept in this run
  bool kept_any_ = false;
};

}  // namespace kit
