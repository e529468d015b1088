#include "host/posix_host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dos/proc_locks.h"
#include "host/fatal_signals.h"

namespace platform {

namespace {

void Fill(const struct stat& s, HostStat* st) {
  if (S_ISREG(s.st_mode)) {
    st->kind = HostKind::kRegular;
  } else if (S_ISDIR(s.st_mode)) {
    st->kind = HostKind::kDirectory;
  } else if (S_ISLNK(s.st_mode)) {
    st->kind = HostKind::kLink;
  } else if (S_ISFIFO(s.st_mode)) {
    st->kind = HostKind::kPipe;
  } else if (S_ISCHR(s.st_mode) || S_ISBLK(s.st_mode)) {
    st->kind = HostKind::kDevice;
  } else {
    st->kind = HostKind::kOther;
  }
  st->owner_writable = (s.st_mode & S_IWUSR) != 0;
  st->owner = static_cast<uint32_t>(s.st_uid);
  st->size = static_cast<uint64_t>(s.st_size);
  st->device = static_cast<uint64_t>(s.st_dev);
  st->inode = static_cast<uint64_t>(s.st_ino);
  st->links = static_cast<uint32_t>(s.st_nlink);
  st->mtime_ns = static_cast<int64_t>(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
  st->ctime_ns = static_cast<int64_t>(s.st_ctim.tv_sec) * 1000000000 + s.st_ctim.tv_nsec;
}

// The access ACL of a file, as the kernel keeps it (an extended attribute).
constexpr const char* kAccessAcl = "system.posix_acl_access";

bool NoAclHere(int err) { return err == ENODATA || err == ENOTSUP || err == EOPNOTSUPP; }

// The entries that bear an exit mark, in a chain of blocks of slots that
// only grows (blocks are never freed). Marks are made and taken off by one
// thread at a time, the one doing the program's file work; a mark is made
// with every signal blocked (SignalsWait), and a block is linked in only
// once it is whole. A slot's fields are written while it is free, then it
// is marked; a mark is taken off before its name is freed. The handler of
// a signal reads only marked slots of linked blocks, so it never sees one
// half written. A mark names its entry in the handle of its directory,
// which its maker keeps open while the mark stands, and the process that
// made the file: a child made by fork inherits the table, and removes
// nothing of its parent's.
struct ExitMark {
  std::atomic<bool> marked{false};
  bool lock = false;  // a lock file, else a new file
  pid_t owner = 0;
  int dir = -1;
  char* name = nullptr;
  dev_t device = 0;
  ino_t inode = 0;
};
struct ExitMarkBlock {
  static constexpr size_t kSlots = 1024;
  ExitMark marks[kSlots];
  std::atomic<ExitMarkBlock*> next{nullptr};
};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<ExitMarkBlock*>::is_always_lock_free);
ExitMarkBlock g_exit_marks;

// Signals wait while a file of the process's own is made and marked, so
// that a signal can never end the process between the two.
class SignalsWait {
 public:
  SignalsWait() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsWait() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsWait(const SignalsWait&) = delete;
  SignalsWait& operator=(const SignalsWait&) = delete;

 private:
  sigset_t before_;
};

// From the handler of a signal that ends the process (async-signal-safe
// calls only): removes every entry that bears an exit mark of this
// process for a lock file (`locks`) or a new file, and still is the file
// that was marked.
void RemoveMarked(bool locks) {
  const pid_t me = ::getpid();
  for (ExitMarkBlock* block = &g_exit_marks; block != nullptr; block = block->next.load()) {
    for (ExitMark& mark : block->marks) {
      if (!mark.marked.load() || mark.lock != locks || mark.owner != me) continue;
      struct stat s;
      if (::fstatat(mark.dir, mark.name, &s, AT_SYMLINK_NOFOLLOW) == 0 && s.st_dev == mark.device &&
          s.st_ino == mark.inode) {
        ::unlinkat(mark.dir, mark.name, 0);
      }
    }
  }
}
void RemoveNewFilesAtSignal() { RemoveMarked(false); }
void RemoveLocksAtSignal() { RemoveMarked(true); }

// Gives the entry `name` of `dir`, the file open as `fd`, an exit mark, as
// a lock file (`lock`) or a new file: 0, or the errno that kept it from
// being marked (no memory left for the name or for another block of
// slots). The first mark of each kind registers its removal as an undo
// step of the signals that end the process. Called with signals waiting.
int Mark(int dir, const std::string& name, int fd, bool lock) {
  AtFatalSignal(lock ? FatalUndo::kLocks : FatalUndo::kNewFiles, lock ? RemoveLocksAtSignal : RemoveNewFilesAtSignal);
  struct stat s;
  if (::fstat(fd, &s) != 0) return errno;
  char* copy = ::strdup(name.c_str());
  if (copy == nullptr) return ENOMEM;
  for (ExitMarkBlock* block = &g_exit_marks;;) {
    for (ExitMark& mark : block->marks) {
      if (mark.marked.load()) continue;
      mark.lock = lock;
      mark.owner = ::getpid();
      mark.dir = dir;
      mark.name = copy;
      mark.device = s.st_dev;
      mark.inode = s.st_ino;
      mark.marked.store(true);
      return 0;
    }
    ExitMarkBlock* next = block->next.load();
    if (next == nullptr) {
      next = new (std::nothrow) ExitMarkBlock;
      if (next == nullptr) {
        std::free(copy);
        return ENOMEM;
      }
      block->next.store(next);
    }
    block = next;
  }
}

// A name of this process's own beside `name`, for an entry moved aside
// before it is removed: "3rdparty.daX.$$$4711.3". A sweep of leftovers
// knows such names, and judges them by the host's lock (flock) on them.
std::string AsideName(const std::string& name) {
  static std::atomic<unsigned> made{0};
  return name + ".$$$" + std::to_string(::getpid()) + "." + std::to_string(++made);
}

// A name must be one entry of its directory: "." and ".." and a name with
// a slash would lead out of the directory the caller resolved.
bool OneEntry(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Whether somebody holds the host's lock on the file open as `fd`: 0 when
// nobody does, EWOULDBLOCK when somebody does (exclusively, or shared for
// longer than another program's look at it takes), another errno when the
// host cannot tell.
int LockHolder(int fd) {
  for (int tries = 0;; ++tries) {
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) return errno;
    const bool alone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const int err = errno;
    ::flock(fd, LOCK_UN);
    if (alone) return 0;
    if (err != EWOULDBLOCK) return err;
    if (tries == 20) return EWOULDBLOCK;
    ::usleep(500);
  }
}

// Gives the open file `fd` the owner and the group of `like`, as far as
// this process may give them: root gives both, a member of the group the
// group; what it may not give stays as it is.
int TakeOwner(const struct stat& like, int fd) {
  int err = ::fchown(fd, like.st_uid, like.st_gid) == 0 ? 0 : errno;
  if (err == EPERM) err = ::fchown(fd, static_cast<uid_t>(-1), like.st_gid) == 0 ? 0 : errno;
  return err == EPERM ? 0 : err;
}

// The permission bits a new file takes under the process's umask, read
// once (the umask is set back at once, before any file is made).
mode_t NewFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

// Takes the host's lock on `fd` without waiting; a look at the file by
// another process holds it for a moment only, so a refusal is tried again
// a few times.
int TakeHostLock(int fd, int how) {
  for (int tries = 0;; ++tries) {
    if (::flock(fd, how | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK || tries == 20) return errno;
    ::usleep(500);
  }
}

// Renames `from` to `to` unless an entry has the name `to`: EEXIST then.
// Where the file system cannot refuse in the rename itself (a network
// file system), a second name and the removal of the first do it.
int RenameUnlessTaken(int from_dir, const std::string& from, int to_dir, const std::string& to) {
  if (::renameat2(from_dir, from.c_str(), to_dir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (::linkat(from_dir, from.c_str(), to_dir, to.c_str(), 0) != 0) return errno;
  return ::unlinkat(from_dir, from.c_str(), 0) == 0 ? 0 : errno;
}

// Handles of deleted files are closed on a thread of their own, started
// when the first one comes: the close frees the file's blocks, and on a file
// system that tells the disk of every freed block that takes about as long
// as writing them did. The thread takes no signal; they are the main
// thread's business.
class Closer {
 public:
  void Push(int fd) {
    pthread_mutex_lock(&mutex_);
    if (!started_) started_ = Start();
    if (!started_) {
      pthread_mutex_unlock(&mutex_);
      ::close(fd);
      return;
    }
    queue_.push_back(fd);
    pthread_cond_signal(&ready_);
    pthread_mutex_unlock(&mutex_);
  }

 private:
  bool Start() {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_t thread;
    const bool made = pthread_create(
                          &thread, nullptr,
                          [](void* self) -> void* {
                            static_cast<Closer*>(self)->Run();
                            return nullptr;
                          },
                          this) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (made) pthread_detach(thread);
    return made;
  }
  void Run() {
    pthread_mutex_lock(&mutex_);
    for (;;) {
      while (queue_.empty()) pthread_cond_wait(&ready_, &mutex_);
      const int fd = queue_.front();
      queue_.erase(queue_.begin());
      pthread_mutex_unlock(&mutex_);
      ::close(fd);
      pthread_mutex_lock(&mutex_);
    }
  }

  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t ready_ = PTHREAD_COND_INITIALIZER;
  std::vector<int> queue_;
  bool started_ = false;
};

Closer g_closer;

}  // namespace

int PosixHostFs::OpenRoot(const std::string& path, int* dir) {
  const int f = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (f < 0) return errno;
  *dir = f;
  return 0;
}

// A link opened with O_NOFOLLOW and O_DIRECTORY fails as anything else
// that is no directory does (ENOTDIR): a look at the entry tells the two
// apart, so that the caller hears ELOOP for a link and may follow it.
int PosixHostFs::OpenDir(int dir, const std::string& name, bool follow, int* sub) {
  if (!OneEntry(name)) return EINVAL;
  const int f = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  if (f < 0) {
    const int err = errno;
    struct stat s;
    if (err == ENOTDIR && !follow && ::fstatat(dir, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(s.st_mode)) {
      return ELOOP;
    }
    return err;
  }
  *sub = f;
  return 0;
}

int PosixHostFs::StatAt(int dir, const std::string& name, bool follow, HostStat* st) {
  if (!OneEntry(name)) return EINVAL;
  struct stat s;
  if (::fstatat(dir, name.c_str(), &s, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return errno;
  Fill(s, st);
  return 0;
}

// The directory is listed through a handle of its own ("." of it), so the
// caller's handle keeps its place, read with getdents64 into a buffer of
// its own: the C library's directory stream would look at the handle's
// flags and state three times more for nothing.
int PosixHostFs::ListDir(int dir, std::vector<std::string>* names) {
  const int f = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (f < 0) return errno;
  names->clear();
  alignas(8) char buf[32768];
  int err = 0;
  for (;;) {
    const ssize_t n = ::getdents64(f, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : 0;
      break;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
      at += e->d_reclen;
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      names->emplace_back(e->d_name);
    }
  }
  ::close(f);
  return err;
}

// O_NONBLOCK keeps the open itself from waiting (a pipe without a writer,
// a serial line); what was opened is then checked to be a regular file
// before a single byte is read, and the flag is taken off again. A new
// file is made 0600: nobody but its owner can open it before CopyAccess
// or SetMode gives it its access.
int PosixHostFs::Open(int dir, const std::string& name, HostOpen mode, bool follow, int* fd) {
  if (!OneEntry(name)) return EINVAL;
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW);
  switch (mode) {
    case HostOpen::kRead: flags |= O_RDONLY; break;
    case HostOpen::kReadWrite: flags |= O_RDWR; break;
    case HostOpen::kCreateExclusive:
    case HostOpen::kCreateOwned: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
  }
  int f = -1;
  if (mode == HostOpen::kCreateOwned) {
    SignalsWait wait;
    f = ::openat(dir, name.c_str(), flags, 0600);
    if (f >= 0) {
      if (const int err = Mark(dir, name, f, false); err != 0) {
        ::unlinkat(dir, name.c_str(), 0);
        ::close(f);
        return err;
      }
    }
  } else {
    f = ::openat(dir, name.c_str(), flags, 0600);
  }
  if (f < 0) return errno;
  struct stat s;
  int err = 0;
  if (::fstat(f, &s) != 0) {
    err = errno;
  } else if (!S_ISREG(s.st_mode)) {
    err = EACCES;
  } else if (::fcntl(f, F_SETFL, ::fcntl(f, F_GETFL) & ~O_NONBLOCK) != 0) {
    err = errno;
  }
  if (err != 0) {
    ::close(f);
    return err;
  }
  *fd = f;
  return 0;
}

int PosixHostFs::Read(int fd, void* buf, size_t n, size_t* got) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::read(fd, static_cast<char*>(buf) + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      *got = done;
      return errno;
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  *got = done;
  return 0;
}

int PosixHostFs::Write(int fd, const void* buf, size_t n, size_t* put) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd, static_cast<const char*>(buf) + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      *put = done;
      return errno;
    }
    if (w == 0) {
      *put = done;
      return ENOSPC;
    }
    done += static_cast<size_t>(w);
  }
  *put = done;
  return 0;
}

int PosixHostFs::Seek(int fd, uint64_t pos) { return ::lseek(fd, static_cast<off_t>(pos), SEEK_SET) < 0 ? errno : 0; }

int PosixHostFs::Fstat(int fd, HostStat* st) {
  struct stat s;
  if (::fstat(fd, &s) != 0) return errno;
  Fill(s, st);
  return 0;
}

// Some file systems cannot sync a directory; what was done in it stands
// all the same.
int PosixHostFs::Sync(int fd) {
  if (::fsync(fd) == 0) return 0;
  const int err = errno;
  struct stat s;
  return err == EINVAL && ::fstat(fd, &s) == 0 && S_ISDIR(s.st_mode) ? 0 : err;
}

void PosixHostFs::StartWriteback(int fd) { (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

// The owner can be given away by root alone, the group to one of the
// groups of the process; what may not be kept is left as a new file has it.
// The ACL comes before the permission bits: setting the bits after it
// keeps the two as they stood together on the old file.
int PosixHostFs::CopyAccess(int from, int fd) {
  struct stat s;
  if (::fstat(from, &s) != 0) return errno;
  if (S_ISDIR(s.st_mode)) {
    if (int err = TakeOwner(s, fd); err != 0) return err;
    return ::fchmod(fd, NewFileMode()) != 0 ? errno : 0;
  }
  if (!S_ISREG(s.st_mode)) return 0;
  if (int err = TakeOwner(s, fd); err != 0) return err;
  char acl[4096];
  const ssize_t n = ::fgetxattr(from, kAccessAcl, acl, sizeof acl);
  if (n >= 0) {
    if (::fsetxattr(fd, kAccessAcl, acl, static_cast<size_t>(n), 0) != 0) return errno;
  } else if (!NoAclHere(errno)) {
    return errno;
  } else if (::fremovexattr(fd, kAccessAcl) != 0 && !NoAclHere(errno)) {
    return errno;  // the directory gave the new file an ACL the old one did not have
  }
  return ::fchmod(fd, s.st_mode & 0777) != 0 ? errno : 0;
}

int PosixHostFs::SetMode(int fd, uint32_t mode) { return ::fchmod(fd, static_cast<mode_t>(mode)) != 0 ? errno : 0; }

int PosixHostFs::MayWrite(int dir, const std::string& name) {
  if (name != "." && !OneEntry(name)) return EINVAL;
  return ::faccessat(dir, name.c_str(), W_OK, AT_EACCESS) != 0 ? errno : 0;
}

int PosixHostFs::Close(int fd) {
  // After close(2) fails the descriptor is gone all the same: never retry.
  return ::close(fd) != 0 && errno != EINTR ? errno : 0;
}

void PosixHostFs::CloseWhenIdle(int fd) { g_closer.Push(fd); }

int PosixHostFs::Unlink(int dir, const std::string& name) {
  if (!OneEntry(name)) return EINVAL;
  return ::unlinkat(dir, name.c_str(), 0) != 0 ? errno : 0;
}

// Between the caller's look at the entry and its removal, another program
// may have put another one at the name. The entry is therefore moved
// aside first, to a name of this process's own, in one step: what is then
// looked at and removed is the entry that was taken from the name,
// whatever stands there now. When it is not the one seen, it is put back,
// unless the name has been taken again in the moment it stood aside; then
// it stays at the name aside, for a sweep to judge by its holder. Signals
// wait meanwhile, so that only a kill can leave it there.
int PosixHostFs::UnlinkSeen(int dir, const std::string& name, const HostStat& seen) {
  if (!OneEntry(name)) return EINVAL;
  SignalsWait wait;
  std::string aside;
  int err = EEXIST;
  for (int tries = 0; err == EEXIST && tries < 8; ++tries) {
    aside = AsideName(name);
    err = RenameUnlessTaken(dir, name, dir, aside);
  }
  if (err != 0) return err == ENOENT ? ESTALE : err;
  // The move changed the entry's ctime; the rest tells whether it is the
  // entry seen: the same file of the same kind, size and time of its last
  // change.
  HostStat moved;
  const bool same = StatAt(dir, aside, false, &moved) == 0 && moved.SameFile(seen) && moved.kind == seen.kind &&
                    moved.size == seen.size && moved.mtime_ns == seen.mtime_ns;
  if (same) return ::unlinkat(dir, aside.c_str(), 0) == 0 ? 0 : errno;
  (void)RenameUnlessTaken(dir, aside, dir, name);
  return ESTALE;
}

// A directory made where none stood is the board's, not the running
// user's: it takes the owner and the group of the directory it is made in,
// as far as this process may give them (CopyAccess does the same for a new
// file), through the handle of the very directory made. What stands at the
// name once it is opened must be a directory of this process's user that
// holds nothing: another one put there in the moment between is refused.
int PosixHostFs::Mkdir(int dir, const std::string& name, int* sub) {
  if (!OneEntry(name)) return EINVAL;
  if (::mkdirat(dir, name.c_str(), 0777) != 0) return errno;
  const int f = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (f < 0) return errno == ENOTDIR || errno == ELOOP ? EEXIST : errno;
  struct stat made, parent;
  if (::fstat(f, &made) != 0 || made.st_uid != ::geteuid() || made.st_nlink > 2) {
    ::close(f);
    return EEXIST;
  }
  if (::fstat(dir, &parent) == 0) (void)TakeOwner(parent, f);  // it stands: what cannot be given stays the user's
  *sub = f;
  return 0;
}

int PosixHostFs::Rename(int from_dir, const std::string& from, int to_dir, const std::string& to, bool replace) {
  if (!OneEntry(from) || !OneEntry(to)) return EINVAL;
  if (!replace) return RenameUnlessTaken(from_dir, from, to_dir, to);
  return ::renameat(from_dir, from.c_str(), to_dir, to.c_str()) != 0 ? errno : 0;
}

int PosixHostFs::Link(int dir, const std::string& name, int to_dir, const std::string& to) {
  if (!OneEntry(name) || !OneEntry(to)) return EINVAL;
  return ::linkat(dir, name.c_str(), to_dir, to.c_str(), 0) != 0 ? errno : 0;
}

int PosixHostFs::HoldLock(int fd) { return TakeHostLock(fd, LOCK_EX); }

int PosixHostFs::ProbeLock(int fd) { return LockHolder(fd); }

// /proc/locks is read whole: on a busy machine it holds a line for every
// lock of every process. Where it cannot be read, the host cannot tell.
int PosixHostFs::ListedLock(int fd) {
  struct stat s;
  if (::fstat(fd, &s) != 0) return errno;
  const int f = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
  if (f < 0) return ENOTSUP;
  // Read in large pieces: the kernel writes the list a piece at a time
  // while it changes, and each piece boundary is a chance to miss a line.
  constexpr size_t kMax = 64 << 20;  // far beyond any machine's list: no /proc/locks
  constexpr size_t kPiece = 1 << 20;
  std::string text;
  while (text.size() < kMax) {
    const size_t at = text.size();
    text.resize(at + kPiece);
    const ssize_t n = ::read(f, text.data() + at, kPiece);
    text.resize(at + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
  }
  ::close(f);
  return LocksHeldOn(text, static_cast<uint64_t>(s.st_dev), static_cast<uint64_t>(s.st_ino)).empty() ? 0 : EWOULDBLOCK;
}

int PosixHostFs::MarkForExit(int dir, const std::string& name, int fd, bool lock) {
  if (!OneEntry(name)) return EINVAL;
  SignalsWait wait;
  return Mark(dir, name, fd, lock);
}

void PosixHostFs::UnmarkForExit(const std::string& name, const HostStat& made) {
  for (ExitMarkBlock* block = &g_exit_marks; block != nullptr; block = block->next.load()) {
    for (ExitMark& mark : block->marks) {
      if (!mark.marked.load() || static_cast<uint64_t>(mark.device) != made.device ||
          static_cast<uint64_t>(mark.inode) != made.inode || std::strcmp(mark.name, name.c_str()) != 0) {
        continue;
      }
      mark.marked.store(false);
      std::free(mark.name);
      mark.name = nullptr;
      return;
    }
  }
}

// Linux stamps files with the coarse clock (the time as of the last timer
// tick), so that is the clock to compare their times with.
int64_t PosixHostFs::FilesNow() {
  timespec ts;
  ::clock_gettime(CLOCK_REALTIME_COARSE, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace platform
