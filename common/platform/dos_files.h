// The DOS file services of the kit over any HostFs: names resolved through
// the drive map without regard to letter case, DOS attributes, the
// read-only rule and DOS error numbers. Every Part's file access comes here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/host_fs.h"

namespace platform {

enum class DosOpen {
  kRead,       // an existing file, for reading
  kReadWrite,  // an existing file, for reading and writing (record files)
  kCreate,     // a new or emptied file, for writing
  kCreateNew,  // a file that must not exist yet (kFileExists when it does)
};

struct DosFileInfo {
  bool is_dir = false;
  bool read_only = false;
  uint64_t size = 0;
};

class DosFiles {
 public:
  DosFiles(HostFs& fs, DriveMap drives, DosPath cwd);

  HostFs& host() { return fs_; }
  const DriveMap& drives() const { return drives_; }
  /// The current directory with its trailing backslash, "C:\BBS\".
  std::string CurrentDir() const;

  /// The attributes of the entry that `name` names.
  /// kFileNotFound when it is not there, kPathNotFound when a directory of
  /// the path is missing or the name is not a DOS name.
  DosError GetAttributes(std::string_view name, DosFileInfo* info);

  /// Opens `name` as the mode says; `*handle` serves the calls below.
  /// kFileNotFound/kPathNotFound for a missing file or directory,
  /// kAccessDenied for a directory or, unless only read, a read-only file.
  DosError Open(std::string_view name, DosOpen mode, int* handle);
  /// Reads up to `n` bytes; `*got` falls short of `n` only at the end.
  DosError Read(int handle, void* buf, size_t n, size_t* got);
  /// Writes all `n` bytes; kDiskWriteError when the disk takes fewer.
  DosError Write(int handle, const void* buf, size_t n);
  DosError Seek(int handle, uint64_t pos);
  DosError FileSize(int handle, uint64_t* size);
  /// Pushes the file's data to the disk.
  DosError Commit(int handle);
  DosError Close(int handle);

  /// Deletes a file: kFileNotFound when it is not there, kAccessDenied for
  /// a read-only file or a directory.
  DosError Delete(std::string_view name);
  /// Creates one directory level: kAccessDenied when the name exists,
  /// kPathNotFound when its parent does not.
  DosError MakeDir(std::string_view name);
  /// Puts the file `from` in the place of the file `to` in one step, so
  /// that `to` always holds either its old or its new content; kAccessDenied
  /// when `to` is read-only or a directory.
  DosError Replace(std::string_view from, std::string_view to);

  /// The host path that `name` stands for, whether or not it exists.
  DosError HostPath(std::string_view name, std::string* host);

 private:
  struct Resolved {
    std::string host;
    std::string parent;  // host directory that holds it
    bool exists = false;
    HostStat st;
  };
  DosError Resolve(std::string_view name, Resolved* out);

  HostFs& fs_;
  DriveMap drives_;
  DosPath cwd_;
};

}  // namespace platform
