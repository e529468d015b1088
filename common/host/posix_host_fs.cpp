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
// is marked; a mark is taken off before its path is freed. The handler of
// a signal reads only marked slots of linked blocks, so it never sees one
// half written. Each mark names the process that made the file: a child
// made by fork inherits the table, and removes nothing of its parent's.
struct ExitMark {
  std::atomic<bool> marked{false};
  bool lock = false;  // a lock file, else a new file
  pid_t owner = 0;
  char* path = nullptr;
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
      if (::lstat(mark.path, &s) == 0 && s.st_dev == mark.device && s.st_ino == mark.inode) ::unlink(mark.path);
    }
  }
}
void RemoveNewFilesAtSignal() { RemoveMarked(false); }
void RemoveLocksAtSignal() { RemoveMarked(true); }

// Gives the file just made at `path`, open as `fd`, an exit mark, as a
// lock file (`lock`) or a new file: 0, or the errno that kept it from
// being marked (no memory left for the path or for another block of
// slots). A file that could not be marked must not be kept: a signal
// would leave it behind unseen. The first mark of each kind registers
// its removal as an undo step of the signals that end the process.
int Mark(const std::string& path, int fd, bool lock) {
  AtFatalSignal(lock ? FatalUndo::kLocks : FatalUndo::kNewFiles, lock ? RemoveLocksAtSignal : RemoveNewFilesAtSignal);
  struct stat s;
  if (::fstat(fd, &s) != 0) return errno;
  char* copy = ::strdup(path.c_str());
  if (copy == nullptr) return ENOMEM;
  for (ExitMarkBlock* block = &g_exit_marks;;) {
    for (ExitMark& mark : block->marks) {
      if (mark.marked.load()) continue;
      mark.lock = lock;
      mark.owner = ::getpid();
      mark.path = copy;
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

// A name of this process's own beside `path`, for a file made whole before
// it takes its name or an entry moved aside before it is removed:
// "3rdparty.daX.$$$4711.3". A sweep of leftovers knows such names, and
// judges them by the host's lock (flock) on them.
std::string OwnName(const std::string& path) {
  static std::atomic<unsigned> made{0};
  return path + ".$$$" + std::to_string(::getpid()) + "." + std::to_string(++made);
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

// Gives the open file `fd` (or, for -1, the entry at `path` itself, never
// what a link there points to) the owner and the group of `like`, as far
// as this process may give them: root gives both, a member of the group
// the group; what it may not give stays as it is.
int TakeOwner(const struct stat& like, int fd, const std::string& path) {
  auto give = [&](uid_t uid, gid_t gid) {
    const int r = fd >= 0 ? ::fchown(fd, uid, gid) : ::fchownat(AT_FDCWD, path.c_str(), uid, gid, AT_SYMLINK_NOFOLLOW);
    return r == 0 ? 0 : errno;
  };
  int err = give(like.st_uid, like.st_gid);
  if (err == EPERM) err = give(static_cast<uid_t>(-1), like.st_gid);
  return err == EPERM ? 0 : err;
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

int PosixHostFs::Stat(const std::string& path, HostStat* st) {
  struct stat s;
  if (::stat(path.c_str(), &s) != 0) return errno;
  Fill(s, st);
  return 0;
}

int PosixHostFs::Lstat(const std::string& path, HostStat* st) {
  struct stat s;
  if (::lstat(path.c_str(), &s) != 0) return errno;
  Fill(s, st);
  return 0;
}

int PosixHostFs::ListDir(const std::string& path, std::vector<std::string>* names) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return errno;
  names->clear();
  errno = 0;
  while (struct dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names->emplace_back(e->d_name);
  }
  int err = errno;
  ::closedir(dir);
  return err;
}

// O_NONBLOCK keeps the open itself from waiting (a pipe without a writer,
// a serial line); what was opened is then checked to be a regular file
// before a single byte is read, and the flag is taken off again.
int PosixHostFs::Open(const std::string& path, HostOpen mode, int* fd) {
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (mode) {
    case HostOpen::kRead: flags |= O_RDONLY; break;
    case HostOpen::kReadWrite: flags |= O_RDWR; break;
    case HostOpen::kCreateExclusive:
    case HostOpen::kCreateOwned: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
  }
  int f = -1;
  if (mode == HostOpen::kCreateOwned) {
    SignalsWait wait;
    f = ::open(path.c_str(), flags, 0666);
    if (f >= 0) {
      if (const int err = Mark(path, f, false); err != 0) {
        ::unlink(path.c_str());
        ::close(f);
        return err;
      }
    }
  } else {
    f = ::open(path.c_str(), flags, 0666);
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

int PosixHostFs::Sync(int fd) { return ::fsync(fd) != 0 ? errno : 0; }

void PosixHostFs::StartWriteback(int fd) { (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

// The owner can be given away by root alone, the group to one of the
// groups of the process; what may not be kept is left as a new file has it.
// The ACL comes before the permission bits: setting the bits after it
// keeps the two as they stood together on the old file.
int PosixHostFs::CopyAccess(const std::string& from, int fd) {
  struct stat s;
  if (::stat(from.c_str(), &s) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(s.st_mode)) return TakeOwner(s, fd, "");
  if (!S_ISREG(s.st_mode)) return 0;
  if (int err = TakeOwner(s, fd, ""); err != 0) return err;
  char acl[4096];
  const ssize_t n = ::getxattr(from.c_str(), kAccessAcl, acl, sizeof acl);
  if (n >= 0) {
    if (::fsetxattr(fd, kAccessAcl, acl, static_cast<size_t>(n), 0) != 0) return errno;
  } else if (!NoAclHere(errno)) {
    return errno;
  } else if (::fremovexattr(fd, kAccessAcl) != 0 && !NoAclHere(errno)) {
    return errno;  // the directory gave the new file an ACL the old one did not have
  }
  return ::fchmod(fd, s.st_mode & 0777) != 0 ? errno : 0;
}

int PosixHostFs::MayWrite(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 ? errno : 0;
}

int PosixHostFs::Close(int fd) {
  // After close(2) fails the descriptor is gone all the same: never retry.
  return ::close(fd) != 0 && errno != EINTR ? errno : 0;
}

void PosixHostFs::CloseWhenIdle(int fd) { g_closer.Push(fd); }

int PosixHostFs::Unlink(const std::string& path) { return ::unlink(path.c_str()) != 0 ? errno : 0; }

// A directory made where none stood is the board's, not the running
// user's: it takes the owner and the group of the directory it is made in,
// as far as this process may give them (CopyAccess does the same for a new
// file). Its permission bits stay as the umask made them.
int PosixHostFs::Mkdir(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) != 0) return errno;
  const size_t slash = path.find_last_of('/');
  struct stat parent;
  if (slash != std::string::npos && ::stat(slash == 0 ? "/" : path.substr(0, slash).c_str(), &parent) == 0) {
    (void)TakeOwner(parent, -1, path);  // the directory stands: what cannot be given stays the user's
  }
  return 0;
}

int PosixHostFs::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) != 0 ? errno : 0;
}

int PosixHostFs::SyncDir(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = ::fsync(fd) != 0 ? errno : 0;
  ::close(fd);
  // Some file systems cannot sync a directory; the rename stands all the same.
  return err == EINVAL ? 0 : err;
}

// Lock files are readable by everybody, whatever the umask (an fchmod to
// 0644 after the create): a waiter of another user must be able to tell
// who holds the lock.
//
// The lock is made whole (its content written, the host's lock on it taken)
// under a name of this process's own beside it, and then linked to its name
// in one step (link), which fails when any entry has the name: no waiter
// ever finds it empty, as one killed between its create and its write would
// leave it, which would look like another program's lock. The name of its
// own is swept as a leftover if the process dies before it is gone: the
// host's lock, taken at once, tells a sweep that it is still being made;
// one that a sweep took for a leftover in the moment before that lock (it
// is no longer at its name once the lock is held) is made again under
// another name. Where the file system has no hard links, the lock is made
// at its name directly.
int PosixHostFs::CreateLock(const std::string& path, std::string_view content, int* fd) {
  struct stat s;
  if (::lstat(path.c_str(), &s) == 0) return EEXIST;  // taken: no need to make anything
  SignalsWait wait;
  // Whether `f` still is the file at `name`.
  auto still_at = [](int f, const std::string& name) {
    struct stat made, now;
    return ::fstat(f, &made) == 0 && ::lstat(name.c_str(), &now) == 0 && now.st_dev == made.st_dev &&
           now.st_ino == made.st_ino;
  };
  int f = -1;
  int last_err = EEXIST;  // after too many tries: the waiter looks again
  for (int tries = 0;; ++tries) {
    if (tries == 8) return last_err;
    const std::string whole = content.empty() ? path : OwnName(path);
    f = ::open(whole.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (f < 0) {
      if (errno == EEXIST && whole != path) continue;  // a name another machine's process uses
      return errno;
    }
    (void)::fchmod(f, 0644);
    const int lock_err = TakeHostLock(f, LOCK_EX);
    if (whole != path && (lock_err == EWOULDBLOCK || !still_at(f, whole))) {
      ::close(f);  // a sweep has it: it goes with that sweep
      continue;
    }
    if (lock_err == 0 && !content.empty()) {
      size_t put = 0;
      if (int err = Write(f, content.data(), content.size(), &put); err != 0) {
        ::unlink(whole.c_str());
        ::close(f);
        return err;
      }
    }
    if (whole == path) break;
    const int linked = ::link(whole.c_str(), path.c_str()) == 0 ? 0 : errno;
    ::unlink(whole.c_str());
    if (linked == 0) break;
    ::close(f);
    if (linked == ENOENT) {
      last_err = ENOENT;  // swept meanwhile, where the host's lock does not tell
      continue;
    }
    if (linked != EPERM && linked != EOPNOTSUPP && linked != ENOSYS) return linked;
    // No hard links here: made at its name, empty until written.
    f = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (f < 0) return errno;
    (void)::fchmod(f, 0644);
    size_t put = 0;
    if (TakeHostLock(f, LOCK_EX) == 0) (void)Write(f, content.data(), content.size(), &put);
    break;
  }
  if (const int err = Mark(path, f, true); err != 0) {
    if (still_at(f, path)) ::unlink(path.c_str());
    ::close(f);
    return err;
  }
  *fd = f;
  return 0;
}

int PosixHostFs::ProbeLock(const std::string& path, HostLockProbe* probe) {
  *probe = HostLockProbe{};
  if (int err = Lstat(path, &probe->entry); err != 0) return err;
  if (!probe->entry.is_regular()) return 0;
  const int f = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (f < 0) {
    if (errno == ENOENT) return ENOENT;
    probe->held = errno;  // it cannot be looked into: nothing is known of its holder
    return 0;
  }
  HostStat opened;
  if (Fstat(f, &opened) == 0 && !opened.SameFile(probe->entry)) {
    ::close(f);
    return ESTALE;  // replaced between the two looks
  }
  char buf[256];
  const ssize_t n = ::pread(f, buf, sizeof buf, 0);
  if (n > 0) probe->content.assign(buf, static_cast<size_t>(n));
  probe->held = LockHolder(f);
  ::close(f);
  return 0;
}

namespace {

// Renames `from` to `to` unless an entry has the name `to`: EEXIST then.
// Where the file system cannot refuse in the rename itself, a hard link
// and an unlink do it; without hard links either, the rename replaces.
int RenameUnlessTaken(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0 ? 0 : errno;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

// Between a waiter's look at a lock and its removal, another program may
// remove that lock and make its own at the name. The entry is therefore
// moved aside first, to a name of this process's own, in one step: what
// is then looked at and removed is the entry that was taken from the name,
// whatever stands there now. When it is not the one the waiter saw, it is
// put back, unless the name has been taken again in the moment it stood
// aside; then it stays at the name aside, for a sweep to judge by its
// holder. Signals wait meanwhile, so that only a kill can leave it there.
int PosixHostFs::RemoveLock(const std::string& path, const HostStat& seen, bool unheld) {
  SignalsWait wait;
  int f = -1;
  HostStat before;
  if (unheld) {
    f = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (f < 0) return errno == ENOENT ? ESTALE : errno;
    if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      ::close(f);
      return err;
    }
    if (Fstat(f, &before) != 0 || !before.SameEntry(seen)) {
      ::close(f);
      return ESTALE;
    }
  } else {
    const int err = Lstat(path, &before);
    if (err != 0 || !before.SameEntry(seen)) return err == 0 || err == ENOENT ? ESTALE : err;
  }
  std::string aside;
  int err = EEXIST;
  for (int tries = 0; err == EEXIST && tries < 8; ++tries) {
    aside = OwnName(path);
    err = RenameUnlessTaken(path, aside);
  }
  if (err != 0) {
    if (f >= 0) ::close(f);
    return err == ENOENT ? ESTALE : err;
  }
  // The move changed the entry's ctime; the rest tells whether it is the
  // entry seen: the file held under the host's lock, or the same file of
  // the same kind, size and time of its last change.
  HostStat moved;
  bool same = Lstat(aside, &moved) == 0 && moved.SameFile(before) && moved.kind == before.kind &&
              moved.size == before.size && moved.mtime_ns == before.mtime_ns;
  if (same) {
    err = ::unlink(aside.c_str()) == 0 ? 0 : errno;
  } else {
    (void)RenameUnlessTaken(aside, path);
    err = ESTALE;
  }
  if (f >= 0) ::close(f);
  return err;
}

int PosixHostFs::HoldLock(const std::string& path, int* fd) {
  const int f = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (f < 0) return errno;
  struct stat s;
  if (::fstat(f, &s) != 0 || !S_ISREG(s.st_mode)) {
    ::close(f);
    return EACCES;
  }
  if (const int err = TakeHostLock(f, LOCK_EX); err != 0) {
    ::close(f);
    return err;
  }
  *fd = f;
  return 0;
}

void PosixHostFs::UnmarkForExit(const std::string& path) {
  for (ExitMarkBlock* block = &g_exit_marks; block != nullptr; block = block->next.load()) {
    for (ExitMark& mark : block->marks) {
      if (!mark.marked.load() || std::strcmp(mark.path, path.c_str()) != 0) continue;
      mark.marked.store(false);
      std::free(mark.path);
      mark.path = nullptr;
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
