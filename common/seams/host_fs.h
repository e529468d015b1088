// The one seam between the kit and the host's file system. It is
// POSIX-shaped and case-sensitive; every DOS rule (drives, case,
// attributes, error numbers) sits above it, in DosFiles. Every call
// returns 0 or the errno of its failure.
//
// A file is reached through the directory that holds it, never by a path
// looked up again: a walk opens each directory of a path from the
// directory of its drive (OpenRoot, then OpenDir one level at a time), and
// every call on an entry names it in a directory handle (`dir`) that walk
// gave. What the kit looked at is what it acts on: a name swapped for a
// link between two calls is never followed unless the caller asks for it.
// Names are single components (no "/"), as the host spells them (UTF-8).
//
// The calls are primitives (an exclusive create, the host's lock (flock)
// held or probed, a second name, a rename that never replaces, the removal
// of the entry that was seen); the protocols built of them (the lock
// files, the replacement of a file) are the stand-in's, dos/lock_files.h
// and dos/replace_files.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class HostKind {
  kRegular,
  kDirectory,
  kLink,    // a symbolic link, seen only where links are not followed
  kPipe,    // a named pipe
  kDevice,  // a character or block device
  kOther,   // a socket, anything else
};

struct HostStat {
  HostKind kind = HostKind::kRegular;
  bool owner_writable = true;  // the owner's write bit, whoever runs us
  uint32_t owner = 0;          // the owner's user id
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
  kRead,       // an existing regular file, read only
  kReadWrite,  // an existing regular file, read and write
  // A new regular file (O_CREAT | O_EXCL; EEXIST when any entry, a link
  // too, has the name), made with no access for anybody but its owner
  // (0600) until its access is given (CopyAccess, SetMode).
  kCreateExclusive,
  // The same, for a file of this process's own that must not outlive it:
  // it bears an exit mark (MarkForExit) from the moment it exists.
  kCreateOwned,
};

class HostFs {
 public:
  virtual ~HostFs() = default;

  // Directories.

  /// Opens the directory at the host path `path`, links followed: the
  /// directory of a drive, as the sysop's configuration names it.
  [[nodiscard]] virtual int OpenRoot(const std::string& path, int* dir) = 0;
  /// Opens the directory `name` in `dir`. A link there is followed only
  /// with `follow` (else ELOOP); anything but a directory is ENOTDIR.
  [[nodiscard]] virtual int OpenDir(int dir, const std::string& name, bool follow, int* sub) = 0;
  /// Attributes of the entry `name` in `dir`: of the entry itself (a link
  /// is a kLink), or, with `follow`, of what a link leads to.
  [[nodiscard]] virtual int StatAt(int dir, const std::string& name, bool follow, HostStat* st) = 0;
  /// The names in the directory `dir`, without "." and "..", in no set order.
  [[nodiscard]] virtual int ListDir(int dir, std::vector<std::string>* names) = 0;

  // Files.

  /// Opens the regular file `name` in `dir`; `*fd` is the handle for the
  /// calls below. A link at the name is followed only with `follow` (else
  /// ELOOP), and never by a create. The open never waits: anything but a
  /// regular file (a pipe, a device, a directory) is refused with EACCES,
  /// without reading from it.
  [[nodiscard]] virtual int Open(int dir, const std::string& name, HostOpen mode, bool follow, int* fd) = 0;
  /// Reads up to `n` bytes; `*got` below `n` only at the end of the file.
  [[nodiscard]] virtual int Read(int fd, void* buf, size_t n, size_t* got) = 0;
  /// Writes `n` bytes; on failure `*put` tells how many reached the file.
  [[nodiscard]] virtual int Write(int fd, const void* buf, size_t n, size_t* put) = 0;
  /// Moves the position of the next read or write to `pos`.
  [[nodiscard]] virtual int Seek(int fd, uint64_t pos) = 0;
  /// Attributes of the open file or directory.
  [[nodiscard]] virtual int Fstat(int fd, HostStat* st) = 0;
  /// Pushes the data of the open file, or the entries of the open
  /// directory, to the disk (fsync).
  [[nodiscard]] virtual int Sync(int fd) = 0;
  /// Starts writing the file's data to the disk without waiting for it
  /// (sync_file_range on Linux), so that a later Sync has less to wait
  /// for. Only a hint: it makes nothing durable, and a host that cannot do
  /// it does nothing.
  virtual void StartWriteback(int fd) = 0;
  /// Gives the open file `fd` the access of the open file `from`, read
  /// from that very handle (fstat, fgetxattr): its owner (where this
  /// process may give it away), its group (where it may), its permission
  /// bits and its access ACL. When `from` is a directory (the one a file is
  /// made in where none stood), its owner and group alone, as far as this
  /// process may give them, and the permission bits a new file takes
  /// under the umask.
  [[nodiscard]] virtual int CopyAccess(int from, int fd) = 0;
  /// Sets the permission bits of the open file (fchmod).
  [[nodiscard]] virtual int SetMode(int fd, uint32_t mode) = 0;
  /// 0 when this process may write the entry `name` of `dir` ("." for
  /// `dir` itself), as the host's permissions and ACLs grant it (faccessat
  /// with the effective ids); EACCES when not.
  [[nodiscard]] virtual int MayWrite(int dir, const std::string& name) = 0;
  /// Gives the handle (of a file or a directory) back; it is gone
  /// afterwards even when this fails.
  [[nodiscard]] virtual int Close(int fd) = 0;
  /// Gives back, without waiting, the handle of a file that was only read
  /// and whose last name is gone: closing it frees the file's room on the
  /// disk, which a host may do while the program goes on.
  virtual void CloseWhenIdle(int fd) = 0;

  // Entries.

  /// Removes the entry `name` of `dir` (a link itself, never what it
  /// points to).
  [[nodiscard]] virtual int Unlink(int dir, const std::string& name) = 0;
  /// Removes the entry `name` of `dir` only while it still is the one
  /// `seen` describes (SameEntry): ESTALE, and it stays, when another one
  /// has taken the name. (The host has no such call of its own: the entry
  /// is moved aside in one step, looked at there, and removed or put back.)
  [[nodiscard]] virtual int UnlinkSeen(int dir, const std::string& name, const HostStat& seen) = 0;
  /// Makes the directory `name` in `dir`, and opens it (`*sub`) once it is
  /// known to be the one made: a directory of this process's user, empty,
  /// not reached through a link. It then takes the owner and the group of
  /// `dir`, as far as this process may give them; its permission bits are
  /// those the umask leaves.
  [[nodiscard]] virtual int Mkdir(int dir, const std::string& name, int* sub) = 0;
  /// Renames the entry `from` of `from_dir` to `to` in `to_dir`, in one
  /// step. With `replace`, an entry at `to` is replaced (rename); without,
  /// it stays and the call fails with EEXIST (renameat2 with
  /// RENAME_NOREPLACE, or where a file system cannot refuse in the rename
  /// itself, a second name and the removal of the first).
  [[nodiscard]] virtual int Rename(int from_dir, const std::string& from, int to_dir, const std::string& to,
                                   bool replace) = 0;
  /// Gives the file `name` of `dir` a second name `to` in `to_dir` (linkat,
  /// a link at `name` never followed): EEXIST when any entry has the name.
  [[nodiscard]] virtual int Link(int dir, const std::string& name, int to_dir, const std::string& to) = 0;

  // The host's lock (flock), which the host gives back by itself when its
  // holder's process ends, however it ends: it tells whether the maker of
  // a file lives.

  /// Takes the host's lock on the open file `fd`, exclusive and without
  /// waiting, until the handle is closed. EWOULDBLOCK when somebody else
  /// holds it; another errno when the host has no such locks here.
  [[nodiscard]] virtual int HoldLock(int fd) = 0;
  /// Whether anybody holds the host's lock on the open file `fd`, shared
  /// or exclusive, longer than a look at it takes: 0 when nobody does,
  /// EWOULDBLOCK when somebody does, another errno when the host cannot
  /// tell (a file system without such locks). It may take the lock itself
  /// for a moment.
  [[nodiscard]] virtual int ProbeLock(int fd) = 0;
  /// The same, from the host's own list of the locks held on this machine
  /// (/proc/locks on Linux), taking none: for a program that only looks.
  /// ENOTSUP where the host keeps no such list.
  [[nodiscard]] virtual int ListedLock(int fd) = 0;

  // Exit marks: what bears one, and still is the file that was marked, is
  // removed when the process is ended by a signal (on the real host, an
  // undo step of its signal handler), lock files after new files.

  /// Marks the entry `name` of `dir` for removal at a signal while it is
  /// the file open as `fd`; `lock` tells a lock file. The directory's
  /// handle must stay open while the mark stands. A file that cannot be
  /// marked must not be kept.
  [[nodiscard]] virtual int MarkForExit(int dir, const std::string& name, int fd, bool lock) = 0;
  /// Takes the mark off the entry `name` that bears it for the file
  /// `made` (it has taken its place, or is gone).
  virtual void UnmarkForExit(const std::string& name, const HostStat& made) = 0;

  /// The time now as the file system stamps the files it changes, in
  /// nanoseconds since 1970: a change made from now on gets this time or a
  /// later one.
  [[nodiscard]] virtual int64_t FilesNow() = 0;
};

}  // namespace platform
