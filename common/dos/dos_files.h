// The DOS file services of the kit over any HostFs: names resolved through
// the drive map without regard to letter case, DOS attributes, the
// read-only rule and DOS error numbers. All of the programs' file access comes here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/dos_error.h"
#include "dos/dos_path.h"
#include "seams/host_fs.h"
#include "seams/host_process.h"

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

/// Which file a name led to, and how it stood: the same file of the same
/// size, not written since, has the same version.
struct FileVersion {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t mtime_ns = 0;
  bool exists = false;  // false: no file had the name

  /// The version of the file `st` describes.
  static FileVersion Of(const HostStat& st) { return FileVersion{st.device, st.inode, st.size, st.mtime_ns, true}; }
  bool operator==(const FileVersion&) const = default;
};

/// A DOS name with a to z in capitals: two names are the same to DOS when
/// these are equal.
std::string FoldDosName(std::string_view name);
/// `name` in the host directory `dir`.
std::string HostJoin(const std::string& dir, const std::string& name);
/// The host directory that holds the host path `path`.
std::string HostParentOf(const std::string& path);

class DosFiles;

/// The handle of a host directory, as a walk opened it, given back when
/// the last one who needs it lets go. Shared by what works in the
/// directory: a walk, a new file and its exit mark, the flush of the
/// directory after it; DosFiles keeps those of the drives' own directories.
class HostDir {
 public:
  HostDir(HostFs& fs, int fd) : fs_(fs), fd_(fd) {}
  ~HostDir() { (void)fs_.Close(fd_); }
  HostDir(const HostDir&) = delete;
  HostDir& operator=(const HostDir&) = delete;
  int fd() const { return fd_; }

 private:
  HostFs& fs_;
  int fd_;
};
using HostDirRef = std::shared_ptr<HostDir>;

/// A handle of DosFiles, owned: it is given back when its owner goes (the
/// answer unheard, as at the end of a run that stopped in the middle), or
/// by Close, which tells the answer. It moves; it is never copied.
class DosHandle {
 public:
  DosHandle() = default;
  DosHandle(DosFiles& files, int fd) : files_(&files), fd_(fd) {}
  DosHandle(DosHandle&& other) noexcept : files_(other.files_), fd_(std::exchange(other.fd_, -1)) {}
  DosHandle& operator=(DosHandle&& other) noexcept;
  DosHandle(const DosHandle&) = delete;
  DosHandle& operator=(const DosHandle&) = delete;
  ~DosHandle() { Drop(); }

  bool is_open() const { return fd_ >= 0; }
  /// What the calls of DosFiles take; -1 when nothing is open.
  int fd() const { return fd_; }
  /// Gives the handle back now: kFileNotOpen when nothing is open.
  [[nodiscard]] DosError Close();

 private:
  void Drop();

  DosFiles* files_ = nullptr;
  int fd_ = -1;
};

class DosFiles {
 public:
  DosFiles(HostFs& fs, HostProcess& process, DriveMap drives, DosPath cwd);

  HostFs& host() { return fs_; }
  const DriveMap& drives() const { return drives_; }
  HostProcess& process() { return process_; }

  /// Every call that takes a name refuses one that does not fit
  /// (DosName::fits) with kPathNotFound, as DOS does, and one that two
  /// host entries of one directory answer to (they differ in case only)
  /// with kNameTwins: which of them DOS would see cannot be told, and
  /// taking either one could lose the other's data. TakeNote then says
  /// which entries they are.

  /// The attributes of what `name` names (through a link).
  /// kFileNotFound when it is not there (a dangling link among them),
  /// kPathNotFound when a directory of the path is missing or the name is
  /// not a DOS name.
  [[nodiscard]] DosError GetAttributes(const DosName& name, DosFileInfo* info);
  /// The version of the file `name` names now (exists false when none).
  [[nodiscard]] DosError VersionOf(const DosName& name, FileVersion* version);

  /// Opens `name` as the mode says; `*handle` serves the calls below. The
  /// open never waits. kFileNotFound/kPathNotFound for a missing file or
  /// directory; kAccessDenied for a directory, anything else that is not a
  /// regular file, or, unless only read, a read-only file.
  [[nodiscard]] DosError Open(const DosName& name, DosOpen mode, int* handle);
  /// The same, the handle owned by `*handle` (which gives back what it held).
  [[nodiscard]] DosError Open(const DosName& name, DosOpen mode, DosHandle* handle);
  /// Reads up to `n` bytes; `*got` falls short of `n` only at the end.
  [[nodiscard]] DosError Read(int handle, void* buf, size_t n, size_t* got);
  /// Writes all `n` bytes; kDiskWriteError when the disk takes fewer.
  [[nodiscard]] DosError Write(int handle, const void* buf, size_t n);
  /// Moves the position of the next read or write.
  [[nodiscard]] DosError Seek(int handle, uint64_t pos);
  [[nodiscard]] DosError FileSize(int handle, uint64_t* size);
  /// The version of the open file.
  [[nodiscard]] DosError VersionOf(int handle, FileVersion* version);
  /// Pushes the data of each file to the disk (fsync); `*errs` gets each
  /// one's answer, in the same order.
  void CommitEach(const std::vector<int>& handles, std::vector<DosError>* errs);
  /// Starts pushing the file's data to the disk without waiting (a hint:
  /// HostFs::StartWriteback).
  void StartWriteback(int handle) { fs_.StartWriteback(handle); }
  /// Gives the handle back; it is gone afterwards even when this fails.
  [[nodiscard]] DosError Close(int handle);

  /// Deletes the entry that `name` names, a link itself and never what it
  /// points to: kFileNotFound when nothing has the name, kAccessDenied for
  /// a read-only file or a directory.
  [[nodiscard]] DosError Delete(const DosName& name);
  /// Deletes `name` as Delete does, but only while it still is `version`:
  /// kFileChanged, and the file stays, when it has been written or
  /// replaced since.
  [[nodiscard]] DosError DeleteIfUnchanged(const DosName& name, const FileVersion& version);
  /// Creates one directory level and pushes its parent's entries to the
  /// disk (fsync of the parent): kAccessDenied when the name exists, kPathNotFound when its
  /// parent does not.
  [[nodiscard]] DosError MakeDir(const DosName& name);
  /// kOk when a new file may take the place of the file `name` names, or
  /// when it is not there; kAccessDenied when DOS calls it read-only or
  /// the running user may not write it, as the host's permissions grant it
  /// (a file of another user that DOS would call writable).
  [[nodiscard]] DosError MayReplace(const DosName& name);

  /// Pushes the entries of the host directories `dirs` to the disk (fsync
  /// of each directory); `*errs` gets each one's answer.
  void SyncDirectories(const std::vector<HostDirRef>& dirs, std::vector<DosError>* errs);
  /// Pushes the entries of the directory that holds `name` to the disk.
  [[nodiscard]] DosError SyncDirectoryOf(const DosName& name);
  /// The host directory that holds what `name` names.
  [[nodiscard]] DosError HostDirectoryOf(const DosName& name, std::string* dir);

  /// The host path that `name` stands for, whether or not it exists.
  [[nodiscard]] DosError HostPath(const DosName& name, std::string* host);
  /// The full DOS name of `name`, its letters a to z in capitals: two names
  /// that DOS takes for one give the same key ("C:\LORD\3RDPARTY.DAX").
  /// Empty when `name` is no DOS name.
  std::string DosKey(const DosName& name) const;
  /// The explanation of the last refusal that needs one (kNameTwins),
  /// taken: empty when there is none.
  std::string TakeNote();

  /// Where a DOS name leads on the host. The walk opened each directory of
  /// the path from the drive's own, never through a link but where it may
  /// follow one; what is done with the name is done in `dir`.
  struct Resolved {
    std::string host;     // its host path, as the sysop reads it
    std::string parent;   // host path of the directory that holds it
    HostDirRef dir;       // that directory, as the walk opened it
    std::string name;     // its name there, as the host spells it; empty for a drive's own directory
    bool follow = false;  // a link at the name may be followed (see Resolve)
    bool entry = false;   // some entry has the name (a dangling link too)
    HostStat entry_st;    // that entry itself
    bool exists = false;  // the name leads to a file or directory
    HostStat st;          // what it leads to
  };
  /// Looks `name` up as every call here does, with the same refusals.
  [[nodiscard]] DosError Resolve(const DosName& name, Resolved* out);
  /// How many entries of `r.dir` answer now to the DOS name of `r.name`
  /// (its own entry among them), from a listing read now; 0 when the
  /// directory cannot be listed. A file just made is looked at again with
  /// it: no file system here makes a name without regard to case in one
  /// step, so another program may have made its twin at the same moment.
  /// `*names`, when given, gets every name of the directory, as the host
  /// spells them.
  size_t EntriesAnswering(const Resolved& r, std::vector<std::string>* names = nullptr);

  /// What stands at a name now, as a sysop must hear it when an operation
  /// on it failed.
  struct Diagnosis {
    enum Kind {
      kTooLong,      // longer than DOS takes
      kNotDos,       // no DOS name at all (a character DOS refuses, a bad drive)
      kNoDrive,      // its drive stands for no host directory
      kNoDirectory,  // a directory of its path is missing, or a file stands there
      kTwins,        // two entries of one directory answer to a name of its path
      kForeignLink,  // a link of another user on its path, which root does not follow
      kMissing,      // nothing has the name (a dangling link among it)
      kFile,         // a regular file
      kDirectory,
      kPipe,
      kDevice,
      kOther,  // a socket, anything else
    };
    Kind kind = kMissing;
    int drive = 2;                    // its drive, 0 for A:
    std::string host;                 // the host path the name stands for, as far as it can be told
    std::string missing;              // kNoDirectory: the DOS name of the first directory that is not one
    std::string missing_host;         // and its host path
    bool file_in_the_way = false;     // kNoDirectory: a file stands where that directory should be
    bool read_only = false;           // kFile: DOS calls it read-only
    bool user_may_not_write = false;  // kFile: the host does not let the running user write it
    bool dir_writable = true;         // the running user may make and remove entries in its directory
  };
  /// Looks at `name` as Resolve does, and at each directory of its path
  /// when one is missing. Changes nothing.
  Diagnosis Diagnose(const DosName& name);

 private:
  // A directory's entries by their DOS name (a to z folded), kept while the
  // directory stays as it was when it was read.
  struct Listing {
    HostStat dir;
    std::map<std::string, std::vector<std::string>> by_dos_name;
  };
  // The listing of the host directory `path`, open as `dir`, which stands
  // as `st` now, read again unless the one kept is known to be current or
  // `fresh` asks for it (`*kept`: it was not read now; `*read`, when given,
  // gets the names read); nullptr when it cannot be read.
  const Listing* ListingOf(const std::string& path, int dir, const HostStat& st, bool fresh, bool* kept,
                           std::vector<std::string>* read = nullptr);
  // The open directory of drive `drive`; nullptr when it cannot be opened.
  HostDirRef DriveDir(int drive);
  // Whether a link whose owner is `owner` may be followed: always, but by
  // a program run by root, which follows only its own (as the kernel's
  // protected_symlinks does in directories everybody may write).
  bool MayFollow(const HostStat& link);
  // Refuses the link at `host`: its note names it and its owner.
  DosError RefuseLink(const std::string& dos_path, const std::string& host, const HostStat& link);

  HostFs& fs_;
  HostProcess& process_;
  DriveMap drives_;
  DosPath cwd_;
  std::map<int, HostDirRef> drive_dirs_;
  // Directories of the walks kept open, by host path, each with what it
  // was when it was opened: a walk takes one again while it is the very
  // directory at its name, instead of opening it anew. At most kOpenDirs.
  struct OpenDirectory {
    HostDirRef dir;
    HostStat st;
  };
  static constexpr size_t kOpenDirs = 32;
  std::map<std::string, OpenDirectory> open_dirs_;
  std::map<std::string, Listing> listings_;
  std::string note_;
};

}  // namespace platform
