// The one seam between the kit and the host's file system. It is
// POSIX-shaped and case-sensitive and speaks host paths (UTF-8); every DOS
// rule (drives, case, attributes, error numbers) sits above it, in DosFiles.
// Every call returns 0 or the errno of its failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class HostKind {
  kRegular,
  kDirectory,
  kLink,   // a symbolic link, seen only by Lstat
  kOther,  // a named pipe, a socket, a device
};

struct HostStat {
  HostKind kind = HostKind::kRegular;
  bool owner_writable = true;  // the owner's write bit, whoever runs us
  uint64_t size = 0;

  bool is_dir() const { return kind == HostKind::kDirectory; }
  bool is_regular() const { return kind == HostKind::kRegular; }
};

enum class HostOpen {
  kRead,             // existing file, read only
  kReadWrite,        // existing file, read and write
  kCreateExclusive,  // a new file; EEXIST when any entry (a link too) has the name
  // An existing file whose old content may be written over: refused with
  // EBUSY unless it is a regular file (never through a link) of this user's
  // with one name that no other handle has open. From the open on, any
  // other open of it is noticed; ConfirmOverwrite tells.
  kOverwrite,
};

class HostFs {
 public:
  virtual ~HostFs() = default;

  /// Attributes of the entry at `path`, symbolic links followed.
  [[nodiscard]] virtual int Stat(const std::string& path, HostStat* st) = 0;
  /// Attributes of the entry at `path` itself: a link is a kLink.
  [[nodiscard]] virtual int Lstat(const std::string& path, HostStat* st) = 0;
  /// The names in a directory, without "." and "..", in no set order.
  [[nodiscard]] virtual int ListDir(const std::string& path, std::vector<std::string>* names) = 0;

  /// Opens a regular file; `*fd` is the handle for the calls below. The
  /// open never waits: anything but a regular file (a pipe, a device, a
  /// directory) is refused with EACCES, without reading from it.
  [[nodiscard]] virtual int Open(const std::string& path, HostOpen mode, int* fd) = 0;
  /// Reads up to `n` bytes; `*got` below `n` only at the end of the file.
  [[nodiscard]] virtual int Read(int fd, void* buf, size_t n, size_t* got) = 0;
  /// Writes `n` bytes; on failure `*put` tells how many reached the file.
  [[nodiscard]] virtual int Write(int fd, const void* buf, size_t n, size_t* put) = 0;
  /// Moves the position of the next read or write to `pos`.
  [[nodiscard]] virtual int Seek(int fd, uint64_t pos) = 0;
  /// The file's size now.
  [[nodiscard]] virtual int Size(int fd, uint64_t* size) = 0;
  /// Pushes the file's data to the disk.
  [[nodiscard]] virtual int Sync(int fd) = 0;
  /// Sync for several handles; a host may let their waits for the disk
  /// overlap. `*errs` gets each one's result, in the same order.
  virtual void SyncEach(const std::vector<int>& fds, std::vector<int>* errs) {
    errs->clear();
    for (int fd : fds) errs->push_back(Sync(fd));
  }
  /// Starts writing the file's data to the disk without waiting for it, so
  /// that a later Sync has less to wait for. Only a hint: it makes nothing
  /// durable, and a host that cannot do it does nothing.
  virtual void StartWriteback(int fd) = 0;
  /// Cuts the file to `size` bytes.
  [[nodiscard]] virtual int Truncate(int fd, uint64_t size) = 0;
  /// For a handle opened kOverwrite: 0 when no other handle has opened the
  /// file since, EBUSY when one has. Either way the watch ends, and the
  /// file takes the permissions that a newly created one would have.
  [[nodiscard]] virtual int ConfirmOverwrite(int fd) = 0;
  /// Gives the handle back; it is gone afterwards even when this fails.
  [[nodiscard]] virtual int Close(int fd) = 0;

  /// Removes the entry at `path` (a link itself, never what it points to).
  [[nodiscard]] virtual int Unlink(const std::string& path) = 0;
  /// Creates one directory level.
  [[nodiscard]] virtual int Mkdir(const std::string& path) = 0;
  /// Renames `from` to `to`, replacing `to` in one step when it exists.
  [[nodiscard]] virtual int Rename(const std::string& from, const std::string& to) = 0;
  /// Pushes a directory's entries to the disk (after a rename or create).
  [[nodiscard]] virtual int SyncDir(const std::string& path) = 0;
  /// SyncDir for several directories, as SyncEach does it for files.
  virtual void SyncDirEach(const std::vector<std::string>& paths, std::vector<int>* errs) {
    errs->clear();
    for (const std::string& path : paths) errs->push_back(SyncDir(path));
  }

  /// A number that tells this process from every other one running now.
  [[nodiscard]] virtual int64_t ProcessId() = 0;
  /// True when the process of that number may still be running.
  [[nodiscard]] virtual bool ProcessAlive(int64_t id) = 0;
};

}  // namespace platform
