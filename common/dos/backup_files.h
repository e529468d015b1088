// How the kit keeps the old entry of a file before it replaces or removes
// it: the entry gets a second name (a hard link, so that keeping it costs
// no copy) in a directory of the run's own below the backup directory, at
// the DOS path it had, as "<n>\<drive>\<directories>\<name>" with every
// directory and the name spelt as the board spells them on the host, so
// that a copy of the run's directory over the drives puts each file back at
// the very entry it came from. Each run takes the next number, so nothing a
// run kept is ever written over by a later one. Where the file system
// cannot give the file a second name there (the backup on another file
// system, or one without links), a copy is written whole under a name of
// its own, pushed to the disk and renamed into the name, never over an
// entry. What is kept reaches the disk at MakeDurable, which the caller
// calls before the change that the keeping stands for. The steps are the
// kit's to order (kit/backup.h); the DOS services they stand on are
// DosFiles'.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dos/dos_files.h"

namespace platform {

/// Where an entry was kept, or would be.
struct KeptEntry {
  std::string host;   // its host path in the backup
  std::string below;  // its path below the backup directory, as DOS writes it: "1\C\LORD\3rdparty.dat" (UTF-8)
  bool copy = false;  // kept as a copy: the file system gave it no second name there
  std::string run;    // the host path of the run's directory
};

/// Why a keep failed.
struct KeepFailure {
  enum Step {
    kNone,
    kBackupDir,  // the backup directory itself (its DOS name), made or looked at
    kDirectory,  // a directory below it: the run's own, or one of a kept entry's path
    kScript,     // the file each run's directory gets first
    kName,       // the second name of the entry
    kCopy,       // the copy, where no second name could be given
    kDisk,       // the flush (fsync) of a directory that took an entry
  };
  Step step = kNone;
  std::string host;  // the host path the failing call worked on
  int err = 0;       // its errno; 0 where a DosError tells all (a name two entries answer to)
  int link_err = 0;  // kCopy: why the file system gave no second name
};

class BackupFiles {
 public:
  /// The backup in the directory `dir`, which the first Keep makes where
  /// it is missing. The directory of each run gets the file `script_name`
  /// with the content `script` (UTF-8, what puts the run's files back),
  /// made whole before anything is kept in it.
  BackupFiles(DosFiles& files, DosName dir, std::string script_name, std::string script);
  BackupFiles(const BackupFiles&) = delete;
  BackupFiles& operator=(const BackupFiles&) = delete;

  /// The number of the run's own directory: 0 until a Keep (or, rehearsed,
  /// a WouldKeep) has chosen it.
  int run() const { return run_; }
  /// Its host path; empty until then.
  const std::string& run_host() const { return run_host_; }

  /// Gives the entry that `name` names (a link itself, never what it points
  /// to) a second name in the run's directory, if the file it stands for
  /// still is `version`: kFileChanged, and nothing kept, when it has been
  /// written or replaced since. The run's directory (with its first file)
  /// and the directories of the entry's path there are made as they are
  /// needed. Where the file system refuses the second name, the file is
  /// copied instead, read through the very entry. A failure leaves nothing
  /// half made at the name; `*why` says where it failed.
  [[nodiscard]] DosError Keep(const DosName& name, const FileVersion& version, KeptEntry* out, KeepFailure* why);
  /// What Keep would do now, for a program that only looks: where it would
  /// keep `name` and whether by a copy (the backup on another device), or
  /// the refusal that making the backup directory or the run's would meet.
  /// Changes nothing.
  [[nodiscard]] DosError WouldKeep(const DosName& name, KeptEntry* out, KeepFailure* why);
  /// Pushes to the disk (fsync) every directory that took an entry since
  /// the last call: once it returns kOk, all that was kept stays kept at a
  /// power failure.
  [[nodiscard]] DosError MakeDurable(KeepFailure* why);

 private:
  struct Dir {
    HostDirRef dir;
    std::string host;
  };
  // Makes the backup directory where it is missing, then the run's own.
  DosError MakeRun(KeepFailure* why);
  // Writes the first file of the run's directory.
  DosError WriteScript(KeepFailure* why);
  // The directories of the entry's path, from the drive's letter on, below
  // the run's directory; made where missing.
  DosError MirrorDir(const std::vector<std::string>& parts, Dir* out, KeepFailure* why);
  // The path of `r` below the run's directory: the drive's letter, then
  // each directory as the host spells it.
  DosError MirrorParts(const DosName& name, const DosFiles::Resolved& r, std::vector<std::string>* parts);
  // Copies the file of `r` into `at` under its name.
  DosError Copy(const DosFiles::Resolved& r, const FileVersion& version, const Dir& at, KeepFailure* why);
  // Notes that `dir` took an entry, for MakeDurable.
  void Touched(const Dir& dir);
  // A name of this process's own in a directory of the backup.
  std::string OwnName(const std::string& name);
  std::string Below(const std::vector<std::string>& parts, const std::string& name) const;

  DosFiles& files_;
  DosName dir_;
  std::string script_name_;
  std::string script_;
  int run_ = 0;
  std::string run_host_;
  HostDirRef run_dir_;
  std::map<std::string, Dir> made_;  // the run's directories below its own, by their path there
  std::vector<Dir> touched_;         // directories that took an entry since the last flush
  uint64_t own_names_ = 0;
  // A rehearsal's look at the backup directory, taken once: the device the
  // run's directory would lie on, and the refusal its making would meet.
  bool looked_ = false;
  uint64_t device_ = 0;
  DosError refusal_ = DosError::kOk;
  KeepFailure refused_;
};

}  // namespace platform
