// How the kit puts new content in a file's place: the new file is built
// whole beside the old one under a name of its own, pushed to the disk,
// renamed over the old one in one step, and its directory pushed to the
// disk. The new files of runs that ended are swept from the directory; a
// run that ends removes its own unfinished ones. The steps are the kit's
// (kit/rewrite.h puts them in order); the DOS services they stand on are
// DosFiles'.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/dos_files.h"

namespace platform {

/// A new file being built in the directory of the file it will replace,
/// under a name of its own: the target's, the process's number and a count
/// of the run ("3rdparty.dat.$$$4711.2").
struct SiblingFile {
  int handle = -1;
  std::string host;  // its host path

  /// The host directory that holds it (and the file it will replace).
  std::string directory() const { return HostParentOf(host); }
};

class ReplaceFiles {
 public:
  explicit ReplaceFiles(DosFiles& files) : files_(files) {}
  ReplaceFiles(const ReplaceFiles&) = delete;
  ReplaceFiles& operator=(const ReplaceFiles&) = delete;

  /// Creates a new, empty regular file in the directory of `target`, for
  /// the new content of `target`. Its name belongs to this process alone;
  /// it is made with an exclusive create and never through an entry that
  /// is already there. It takes the owner (where the process may give it
  /// away), the group, the permissions and the ACL of the file that
  /// `access_of` names now (through a link: never more open than the file
  /// the content came from). When there is none, it takes the owner and
  /// the group of its directory (where the process may give them) and the
  /// permissions a new file has. New files that ended runs left in that
  /// directory, for any target, are removed first, so killed runs pile
  /// nothing up.
  [[nodiscard]] DosError CreateSibling(const DosName& target, const DosName& access_of, SiblingFile* out);
  /// What CreateSibling would answer now about `target`, for a program
  /// that only looks: kOk when the directory of `target` takes a new entry
  /// from the running user, or the refusal.
  [[nodiscard]] DosError MayCreateSibling(const DosName& target);
  /// Puts the sibling (complete, closed and pushed to the disk) in the
  /// place of `target` in one step, so that `target` always holds either
  /// its old or its new content, if `target` still is `expected`:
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

 private:
  // Removes the new files of ended runs in the host directory `dir`.
  void SweepLeftovers(const std::string& dir);

  DosFiles& files_;
  std::map<std::string, HostStat> unfinished_;  // siblings made and not yet in place, by host path
  uint64_t siblings_made_ = 0;                  // by this run, for their names
};

}  // namespace platform
