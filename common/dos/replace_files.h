// How the kit puts new content in a file's place: the new file is built
// whole beside the old one under a name of its own, pushed to the disk
// (fsync), renamed over the old one in one step (rename), and its directory
// pushed to the disk (fsync of the directory). The new files of runs that
// ended are swept from the directory; a run that ends removes its own
// unfinished ones. This is the one place that states those steps and the
// rule of the sweep; kit/rewrite.h puts them in order, and the DOS
// services they stand on are DosFiles'.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dos/dos_files.h"

namespace platform {

/// A new file being built in the directory of the file it will replace,
/// under a name of its own: the target's, the process's number and a count
/// of the run ("3rdparty.dat.$$$4711.2"). The run holds the host's lock
/// (flock) on it until it has taken its target's place, so that other runs'
/// sweeps know it for a file still being made.
struct SiblingFile {
  int handle = -1;
  std::string host;  // its host path
  std::string name;  // its name in `dir`
  HostDirRef dir;    // the directory that holds it and the file it will replace, as it was opened

  /// The host path of the directory that holds it.
  std::string directory() const { return HostParentOf(host); }
};

class ReplaceFiles {
 public:
  explicit ReplaceFiles(DosFiles& files) : files_(files) {}
  ReplaceFiles(const ReplaceFiles&) = delete;
  ReplaceFiles& operator=(const ReplaceFiles&) = delete;

  /// Creates a new, empty regular file in the directory of `target`, for
  /// the new content of `target`. Its name belongs to this process alone;
  /// it is made with an exclusive create (O_CREAT | O_EXCL), never through
  /// an entry that is already there, and with no access for anybody but
  /// its owner until its own is given, before a byte is written: the owner
  /// (where the process may give it away), the group, the permissions and
  /// the ACL of the file the content comes from, read from the handle
  /// `content_from` it was read through (-1: the file that `access_of`
  /// names now, whose content is not carried over). When there is none, it
  /// takes the owner and the group of its directory (where the process may
  /// give them) and the permissions a new file has. What ended runs left
  /// in that directory is removed first (SweepLeftovers), so killed runs
  /// pile nothing up. A name of this process's number that another entry
  /// has (a process of the same number in another container, or anything
  /// planted there) is passed over for the next one.
  [[nodiscard]] DosError CreateSibling(const DosName& target, const DosName& access_of, int content_from,
                                       SiblingFile* out);
  /// What CreateSibling would answer now about `target`, for a program
  /// that only looks: kOk when the directory of `target` takes a new entry
  /// from the running user, or the refusal.
  [[nodiscard]] DosError MayCreateSibling(const DosName& target);
  /// Puts the sibling (complete, closed and pushed to the disk) in the
  /// place of `target` in one step (rename), in the directory it was made
  /// in, so that `target` always holds either its old or its new content,
  /// if `target` still is `expected` and still lies in that directory:
  /// kFileChanged, and nothing done, when another program has changed it.
  /// kAccessDenied when `target` is read-only or a directory. The change is
  /// on the disk once DosFiles::SyncDirectories has pushed the directory
  /// there.
  [[nodiscard]] DosError ReplaceWithSibling(const SiblingFile& sibling, const DosName& target,
                                            const FileVersion& expected);
  /// Removes a sibling that will not take the target's place.
  [[nodiscard]] DosError RemoveSibling(const SiblingFile& sibling);
  /// Removes every sibling this process made that has not taken its
  /// target's place: a run that ends leaves no new file behind. Best
  /// effort, on the way out.
  void RemoveUnfinished();

  /// Removes from the directory `at.dir` (the one that holds `at`) what
  /// runs that have ended left there under names of their own: new files
  /// ("3rdparty.dat.$$$4711.2") and lock files made whole before they took
  /// their names ("3rdparty.daX.$$$4711.3"). Only what is provably such a
  /// leftover goes: a regular file whose name is exactly of that form,
  /// owned by the running user or by the owner of the file its name
  /// begins with, that nobody holds the host's lock (flock) on, which its
  /// maker holds while it lives, whatever process number its name has (a
  /// number means nothing in another container or on another machine). On
  /// a file system without such locks, the process number decides, among
  /// the processes of this machine. A directory, a link, a name of another
  /// form, a file of another user or one this process may not open is
  /// never touched. `ours` (may be empty) tells the host paths this
  /// process made and still uses; without it, none of this process's
  /// number goes. `names`, when given, are the names of the directory as
  /// a listing just read gave them. Best effort: what cannot go stays.
  static void SweepLeftovers(DosFiles& files, const DosFiles::Resolved& at,
                             const std::function<bool(const std::string&)>& ours,
                             const std::vector<std::string>* names = nullptr);

  /// Removes the entry `name` of `dir` if it still is `made`, a file this
  /// process made there (a new file or a lock file), takes its exit mark
  /// off and closes `fd`, which holds the host's lock on it (-1: none).
  /// Best effort, on the way out: the removal goes before the host's lock.
  static void RemoveOwn(HostFs& fs, int dir, const std::string& name, const HostStat& made, int fd);

 private:
  struct Unfinished {
    HostStat made;
    int keep = -1;  // holds the host's lock on it while it is unfinished; -1 where the host has none
    HostDirRef dir;
    std::string name;
  };
  // Gives back the hold of the sibling at `host` that is finished or gone.
  void Finished(const std::string& host);

  DosFiles& files_;
  std::map<std::string, Unfinished> unfinished_;  // siblings made and not yet in place, by host path
  uint64_t siblings_made_ = 0;                    // by this run, for their names
};

}  // namespace platform
