// The one seam between the kit and the host's file system. It is
// POSIX-shaped and case-sensitive and speaks host paths (UTF-8); every DOS
// rule (drives, case, attributes, error numbers) sits above it, in DosFiles.
// Every call returns 0 or the errno of its failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class HostKind {
  kRegular,
  kDirectory,
  kLink,    // a symbolic link, seen only by Lstat
  kPipe,    // a named pipe
  kDevice,  // a character or block device
  kOther,   // a socket, anything else
};

struct HostStat {
  HostKind kind = HostKind::kRegular;
  bool owner_writable = true;  // the owner's write bit, whoever runs us
  uint64_t size = 0;
  // Which file it is: the same pair names the same file while it lives.
  uint64_t device = 0;
  uint64_t inode = 0;
  uint32_t links = 1;
  int64_t mtime_ns = 0;  // the last change of its content
  int64_t ctime_ns = 0;  // the last change of its content, its entry or its attributes

  bool is_dir() const { return kind == HostKind::kDirectory; }
  bool is_regular() const { return kind == HostKind::kRegular; }
  bool SameFile(const HostStat& other) const { return device == other.device && inode == other.inode; }
  /// The same file as `other`, of the same size and not written since.
  bool SameVersion(const HostStat& other) const {
    return SameFile(other) && size == other.size && mtime_ns == other.mtime_ns;
  }
  /// The very entry `other` saw: the same file, untouched since (an inode
  /// number freed by a delete may come back at once for a new file).
  bool SameEntry(const HostStat& other) const { return SameFile(other) && ctime_ns == other.ctime_ns; }
};

enum class HostOpen {
  kRead,             // existing file, read only
  kReadWrite,        // existing file, read and write
  kCreateExclusive,  // a new file (O_CREAT | O_EXCL); EEXIST when any entry (a link too) has the name
  // The same, for a file of this process's own that must not outlive it:
  // it bears an exit mark from the moment it exists (see UnmarkForExit).
  kCreateOwned,
};

/// What a look at a lock file found.
struct HostLockProbe {
  HostStat entry;       // the entry at the lock's name itself (a link is a kLink)
  std::string content;  // the first bytes of a regular file
  /// For a regular file: 0 when nobody holds the host's lock (flock) on it,
  /// EWOULDBLOCK when somebody does, another errno when the host cannot
  /// tell (a file system without such locks, or a file this process may
  /// not open: EACCES).
  int held = 0;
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
  /// Attributes of the open file.
  [[nodiscard]] virtual int Fstat(int fd, HostStat* st) = 0;
  /// Pushes the file's data to the disk (fsync).
  [[nodiscard]] virtual int Sync(int fd) = 0;
  /// Starts writing the file's data to the disk without waiting for it
  /// (sync_file_range on Linux), so that a later Sync has less to wait
  /// for. Only a hint: it makes nothing durable, and a host that cannot do
  /// it does nothing.
  virtual void StartWriteback(int fd) = 0;
  /// Gives the open file `fd` the owner (where this process may give it
  /// away), the group (where it may), the permission bits and the access
  /// ACL of the file at `from` (links followed): fchown, fchmod and the
  /// ACL's extended attribute. When `from` is a directory (the one a file
  /// is made in where none stood), its owner and group alone, as far as
  /// this process may give them. Nothing when `from` is neither.
  [[nodiscard]] virtual int CopyAccess(const std::string& from, int fd) = 0;
  /// 0 when this process may write the file at `path` (links followed),
  /// as the host's permissions and ACLs grant it (faccessat with the
  /// effective ids); EACCES when not.
  [[nodiscard]] virtual int MayWrite(const std::string& path) = 0;
  /// Gives the handle back; it is gone afterwards even when this fails.
  [[nodiscard]] virtual int Close(int fd) = 0;
  /// Gives back, without waiting, the handle of a file that was only read
  /// and whose last name is gone: closing it frees the file's room on the
  /// disk, which a host may do while the program goes on.
  virtual void CloseWhenIdle(int fd) = 0;

  /// Removes the entry at `path` (a link itself, never what it points to).
  [[nodiscard]] virtual int Unlink(const std::string& path) = 0;
  /// Creates one directory level. It takes the owner and the group of the
  /// directory it is made in, as far as this process may give them; its
  /// permission bits are those the umask leaves.
  [[nodiscard]] virtual int Mkdir(const std::string& path) = 0;
  /// Renames `from` to `to`, replacing `to` in one step when it exists
  /// (rename).
  [[nodiscard]] virtual int Rename(const std::string& from, const std::string& to) = 0;
  /// Pushes a directory's entries to the disk (fsync of the directory,
  /// after a rename or create).
  [[nodiscard]] virtual int SyncDir(const std::string& path) = 0;

  /// Lock files. The host's own lock on a lock file (flock: one that the
  /// host gives back by itself when its holder's process ends, however it
  /// ends) tells a waiter whether the holder lives.
  ///
  /// Creates the lock file at `path` with an exclusive create (O_CREAT |
  /// O_EXCL: EEXIST when any entry has the name), takes the host's lock on
  /// it and writes `content` into it. `*fd` keeps the lock held until it
  /// is closed.
  /// Where the host's lock cannot be taken, the file stays empty. It bears
  /// an exit mark from the moment it exists, as a kCreateOwned file does.
  [[nodiscard]] virtual int CreateLock(const std::string& path, std::string_view content, int* fd) = 0;
  /// What stands at the lock's name. `held` tells of a lock of any
  /// holder, shared or exclusive, that stays longer than a look.
  [[nodiscard]] virtual int ProbeLock(const std::string& path, HostLockProbe* probe) = 0;
  /// Removes the entry at `path` if it still is the one `seen` describes
  /// (SameEntry); with `unheld`, only while nobody holds the host's lock
  /// on it (checked under that lock). The entry is first moved aside, in
  /// one step (a rename that replaces nothing, renameat2 with
  /// RENAME_NOREPLACE where the file system has it), to a name of this
  /// process's own, and removed there once it is known to be the one seen;
  /// another one is put back at its name.
  /// ESTALE when the entry has changed, EWOULDBLOCK when it is held.
  [[nodiscard]] virtual int RemoveLock(const std::string& path, const HostStat& seen, bool unheld) = 0;
  /// Takes the host's lock (flock, exclusive) on the regular file at
  /// `path` (never through a link) without waiting, and keeps it with `*fd` until that handle is
  /// closed: while it is held, the file's maker is known to live (the
  /// sweeps of leftovers ask ProbeLock). EWOULDBLOCK when somebody else
  /// holds it; another errno when the host has no such locks here.
  [[nodiscard]] virtual int HoldLock(const std::string& path, int* fd) = 0;

  /// Takes the exit mark off the file this process made at `path` (it has
  /// taken its place, or is gone). What bears the mark, and still is the
  /// file that was marked, is removed when the process is ended by a
  /// signal (on the real host, an undo step of its signal handler).
  virtual void UnmarkForExit(const std::string& path) = 0;

  /// The time now as the file system stamps the files it changes, in
  /// nanoseconds since 1970: a change made from now on gets this time or a
  /// later one.
  [[nodiscard]] virtual int64_t FilesNow() = 0;
};

/// A host that hands every call to another one; a wrapper overrides what
/// it watches or changes.
class ForwardingHostFs : public HostFs {
 public:
  explicit ForwardingHostFs(HostFs& inner) : inner_(inner) {}

  int Stat(const std::string& p, HostStat* st) override { return inner_.Stat(p, st); }
  int Lstat(const std::string& p, HostStat* st) override { return inner_.Lstat(p, st); }
  int ListDir(const std::string& p, std::vector<std::string>* n) override { return inner_.ListDir(p, n); }
  int Open(const std::string& p, HostOpen m, int* fd) override { return inner_.Open(p, m, fd); }
  int Read(int fd, void* buf, size_t n, size_t* got) override { return inner_.Read(fd, buf, n, got); }
  int Write(int fd, const void* buf, size_t n, size_t* put) override { return inner_.Write(fd, buf, n, put); }
  int Seek(int fd, uint64_t pos) override { return inner_.Seek(fd, pos); }
  int Fstat(int fd, HostStat* st) override { return inner_.Fstat(fd, st); }
  int Sync(int fd) override { return inner_.Sync(fd); }
  void StartWriteback(int fd) override { inner_.StartWriteback(fd); }
  int CopyAccess(const std::string& from, int fd) override { return inner_.CopyAccess(from, fd); }
  int MayWrite(const std::string& p) override { return inner_.MayWrite(p); }
  int Close(int fd) override { return inner_.Close(fd); }
  void CloseWhenIdle(int fd) override { inner_.CloseWhenIdle(fd); }
  int Unlink(const std::string& p) override { return inner_.Unlink(p); }
  int Mkdir(const std::string& p) override { return inner_.Mkdir(p); }
  int Rename(const std::string& a, const std::string& b) override { return inner_.Rename(a, b); }
  int SyncDir(const std::string& p) override { return inner_.SyncDir(p); }
  int CreateLock(const std::string& p, std::string_view content, int* fd) override {
    return inner_.CreateLock(p, content, fd);
  }
  int ProbeLock(const std::string& p, HostLockProbe* probe) override { return inner_.ProbeLock(p, probe); }
  int RemoveLock(const std::string& p, const HostStat& seen, bool unheld) override {
    return inner_.RemoveLock(p, seen, unheld);
  }
  int HoldLock(const std::string& p, int* fd) override { return inner_.HoldLock(p, fd); }
  void UnmarkForExit(const std::string& p) override { inner_.UnmarkForExit(p); }
  int64_t FilesNow() override { return inner_.FilesNow(); }

 protected:
  HostFs& inner() { return inner_; }

 private:
  HostFs& inner_;
};

}  // namespace platform
