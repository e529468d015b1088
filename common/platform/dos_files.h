// The DOS file services of the kit over any HostFs: names resolved through
// the drive map without regard to letter case, DOS attributes, the
// read-only rule and DOS error numbers. All of the programs' file access comes here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/host_fs.h"

namespace platform {

enum class DosOpen {
  kRead,       // an existing regular file, for reading
  kReadWrite,  // an existing regular file, for reading and writing (record files)
  kCreateNew,  // a file that must not exist yet (kFileExists when any entry has the name)
};

struct DosFileInfo {
  bool is_dir = false;
  bool read_only = false;
  uint64_t size = 0;
};

/// A new file being built in the directory of the file it will replace,
/// under a name of this process's own.
struct SiblingFile {
  int handle = -1;
  std::string host;     // its host path
  bool reused = false;  // made of a spare: old bytes may follow what is written

  /// The host directory that holds it (and the file it will replace).
  std::string directory() const { return HostParent(host); }
  /// The host directory of any host path.
  static std::string HostParent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : slash == 0 ? "/" : path.substr(0, slash);
  }
};

/// A file that is to go, kept for a while for the room it takes on the
/// disk: a sibling made later can be made of it, its blocks written over
/// instead of new ones taken while the old ones are freed.
struct SpareFile {
  std::string host;   // its host path; empty when there is nothing to keep
  uint64_t size = 0;  // its size when it was kept
};

class DosFiles {
 public:
  DosFiles(HostFs& fs, DriveMap drives, DosPath cwd);


  /// Every call that takes a name refuses one that does not fit
  /// (DosName::fits) with kPathNotFound, as DOS does.

  /// The attributes of what `name` names (through a link).
  /// kFileNotFound when it is not there (a dangling link among them),
  /// kPathNotFound when a directory of the path is missing or the name is
  /// not a DOS name.
  [[nodiscard]] DosError GetAttributes(const DosName& name, DosFileInfo* info);

  /// Opens `name` as the mode says; `*handle` serves the calls below. The
  /// open never waits. kFileNotFound/kPathNotFound for a missing file or
  /// directory; kAccessDenied for a directory, anything else that is not a
  /// regular file, or, unless only read, a read-only file.
  [[nodiscard]] DosError Open(const DosName& name, DosOpen mode, int* handle);
  /// Reads up to `n` bytes; `*got` falls short of `n` only at the end.
  [[nodiscard]] DosError Read(int handle, void* buf, size_t n, size_t* got);
  /// Writes all `n` bytes; kDiskWriteError when the disk takes fewer.
  [[nodiscard]] DosError Write(int handle, const void* buf, size_t n);
  /// Moves the position of the next read or write.
  [[nodiscard]] DosError Seek(int handle, uint64_t pos);
  [[nodiscard]] DosError FileSize(int handle, uint64_t* size);
  /// Pushes the data of each file to the disk, their waits overlapping;
  /// `*errs` gets each one's answer, in the same order.
  void CommitEach(const std::vector<int>& handles, std::vector<DosError>* errs);
  /// Starts pushing the file's data to the disk without waiting (a hint).
  void StartWriteback(int handle) { fs_.StartWriteback(handle); }
  /// Cuts the file to `size` bytes.
  [[nodiscard]] DosError Truncate(int handle, uint64_t size);
  /// Gives the handle back; it is gone afterwards even when this fails.
  [[nodiscard]] DosError Close(int handle);

  /// Deletes the entry that `name` names, a link itself and never what it
  /// points to: kFileNotFound when nothing has the name, kAccessDenied for
  /// a read-only file or a directory.
  [[nodiscard]] DosError Delete(const DosName& name);
  /// Deletes `name` as Delete does, with the same answers, except that a
  /// regular file stays where it is as a spare, for CreateSibling to make a
  /// sibling of or RemoveSpare to delete. Anything else goes at once.
  [[nodiscard]] DosError Retire(const DosName& name, SpareFile* spare);
  /// Deletes a spare that no sibling was made of, and pushes its directory
  /// to the disk; nothing when it is gone.
  [[nodiscard]] DosError RemoveSpare(const SpareFile& spare);
  /// Creates one directory level and pushes its parent's entries to the
  /// disk: kAccessDenied when the name exists, kPathNotFound when its
  /// parent does not.
  [[nodiscard]] DosError MakeDir(const DosName& name);

  /// Creates a new, empty regular file in the directory of `target`, for
  /// the new content of `target`. Its name belongs to this process alone;
  /// it is made with an exclusive create and never through an entry that
  /// is already there. Files that runs no longer running left at such names
  /// for the same target are removed first, so killed runs pile nothing up.
  ///
  /// With `spare`, the sibling is made of the spare's file when that is a
  /// file of this user's with one name that nobody else has open, on the
  /// same file system: it is moved to the sibling's name, and its old name
  /// is pushed off the disk before a byte of it is written over. Otherwise
  /// the spare is deleted and the sibling made new. The spare is used up
  /// either way.
  [[nodiscard]] DosError CreateSibling(const DosName& target, SiblingFile* out, SpareFile* spare = nullptr);
  /// Puts the sibling (complete, closed and pushed to the disk) in the
  /// place of `target` in one step, so that `target` always holds either
  /// its old or its new content. kAccessDenied when `target` is read-only
  /// or a directory. The change is on the disk once SyncSiblingDirectories
  /// has pushed the directory there.
  [[nodiscard]] DosError ReplaceWithSibling(const SiblingFile& sibling, const DosName& target);
  /// Pushes the entries of the directories that hold `siblings` to the
  /// disk, their waits overlapping; `*errs` gets each one's answer.
  void SyncSiblingDirectories(const std::vector<const SiblingFile*>& siblings, std::vector<DosError>* errs);
  /// Removes a sibling that will not take the target's place.
  [[nodiscard]] DosError RemoveSibling(const SiblingFile& sibling);

  /// The host path that `name` stands for, whether or not it exists.
  [[nodiscard]] DosError HostPath(const DosName& name, std::string* host);

 private:
  struct Resolved {
    std::string host;
    std::string parent;      // host directory that holds it
    bool entry = false;      // some entry has the name (a dangling link too)
    HostStat entry_st;       // that entry itself
    bool exists = false;     // the name leads to a file or directory
    HostStat st;             // what it leads to
  };
  [[nodiscard]] DosError Resolve(const DosName& name, Resolved* out);
  // Moves the spare to the sibling's name `host` and opens it there; false
  // in `*taken` when it cannot serve, and then it is deleted.
  [[nodiscard]] DosError TakeSpare(const SpareFile& spare, const std::string& host, int* handle, bool* taken);
  // Fills in the last component found at `host`.
  void Found(const std::string& host, const HostStat& lst, Resolved* out);

  HostFs& fs_;
  DriveMap drives_;
  DosPath cwd_;
};

}  // namespace platform
