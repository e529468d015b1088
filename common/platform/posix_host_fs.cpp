#include "platform/posix_host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

namespace platform {

namespace {

void Fill(const struct stat& s, HostStat* st) {
  if (S_ISREG(s.st_mode)) {
    st->kind = HostKind::kRegular;
  } else if (S_ISDIR(s.st_mode)) {
    st->kind = HostKind::kDirectory;
  } else if (S_ISLNK(s.st_mode)) {
    st->kind = HostKind::kLink;
  } else {
    st->kind = HostKind::kOther;
  }
  st->owner_writable = (s.st_mode & S_IWUSR) != 0;
  st->size = static_cast<uint64_t>(s.st_size);
}

// The permissions of a newly created file: 0666 less the umask, which
// Linux tells in /proc without changing it ("Umask:\t0022").
mode_t NewFileMode() {
  static const mode_t mode = [] {
    unsigned mask = 022;
    char text[4096];
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    const ssize_t n = fd < 0 ? -1 : ::read(fd, text, sizeof text - 1);
    if (fd >= 0) ::close(fd);
    if (n > 0) {
      text[n] = '\0';
      if (const char* at = std::strstr(text, "Umask:")) {
        at += 6;
        while (*at == ' ' || *at == '\t') ++at;
        unsigned value = 0;
        bool digits = false;
        for (; *at >= '0' && *at <= '7'; ++at, digits = true) value = value * 8 + static_cast<unsigned>(*at - '0');
        if (digits) mask = value;
      }
    }
    return static_cast<mode_t>(0666 & ~mask & 0777);
  }();
  return mode;
}

// A file about to be written over is watched through a write lease: the
// kernel grants it only while no other handle has the file open, and
// breaks it when anyone opens the file later. A broken lease is told by
// signal, which the kit does not want: the break is read back instead.
int WatchOpens(int fd) {
  static const bool quiet = [] {
    struct sigaction now {};
    if (::sigaction(SIGIO, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) ::signal(SIGIO, SIG_IGN);
    return true;
  }();
  (void)quiet;
  return ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 0 : EBUSY;
}

// Runs `work` for 0 to n-1 on a few threads at once: a flush waits for
// the disk, and the disk serves several waits in about the time of one.
// Plain POSIX threads: the programs need nothing more of threads, and a
// share that gets no thread is done here.
void OnFewThreads(size_t n, const std::function<void(size_t)>& work) {
  constexpr size_t kThreads = 8;
  struct Share {
    const std::function<void(size_t)>* work;
    size_t first, n, step;
    void Run() const {
      for (size_t i = first; i < n; i += step) (*work)(i);
    }
  };
  const size_t count = std::min(n, kThreads);
  Share shares[kThreads];
  pthread_t threads[kThreads];
  bool started[kThreads] = {};
  for (size_t t = 0; t < count; ++t) shares[t] = Share{&work, t, n, count};
  for (size_t t = 1; t < count; ++t) {
    started[t] = ::pthread_create(&threads[t], nullptr, [](void* share) -> void* {
      static_cast<const Share*>(share)->Run();
      return nullptr;
    }, &shares[t]) == 0;
  }
  for (size_t t = 0; t < count; ++t) {
    if (!started[t]) shares[t].Run();
  }
  for (size_t t = 1; t < count; ++t) {
    if (started[t]) ::pthread_join(threads[t], nullptr);
  }
}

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
    case HostOpen::kCreateExclusive: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    case HostOpen::kOverwrite: flags |= O_RDWR | O_NOFOLLOW; break;
  }
  // A file that another run is about to write over is held for it for
  // the moment it takes to move the file away; its open is retried.
  int f = -1;
  for (int tries = 0; (f = ::open(path.c_str(), flags, 0666)) < 0 && errno == EWOULDBLOCK && tries < 2000; ++tries) {
    ::usleep(1000);
  }
  if (f < 0) return errno;
  struct stat s;
  int err = 0;
  if (::fstat(f, &s) != 0) {
    err = errno;
  } else if (!S_ISREG(s.st_mode)) {
    err = EACCES;
  } else if (mode == HostOpen::kOverwrite && (s.st_nlink != 1 || s.st_uid != ::geteuid() || WatchOpens(f) != 0)) {
    err = EBUSY;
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

int PosixHostFs::Seek(int fd, uint64_t pos) {
  return ::lseek(fd, static_cast<off_t>(pos), SEEK_SET) < 0 ? errno : 0;
}

int PosixHostFs::Size(int fd, uint64_t* size) {
  struct stat s;
  if (::fstat(fd, &s) != 0) return errno;
  *size = static_cast<uint64_t>(s.st_size);
  return 0;
}

int PosixHostFs::Sync(int fd) { return ::fsync(fd) != 0 ? errno : 0; }

void PosixHostFs::SyncEach(const std::vector<int>& fds, std::vector<int>* errs) {
  errs->assign(fds.size(), 0);
  OnFewThreads(fds.size(), [&](size_t i) { (*errs)[i] = Sync(fds[i]); });
}

void PosixHostFs::StartWriteback(int fd) { (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

int PosixHostFs::Truncate(int fd, uint64_t size) {
  return ::ftruncate(fd, static_cast<off_t>(size)) != 0 ? errno : 0;
}

int PosixHostFs::ConfirmOverwrite(int fd) {
  const int err = ::fcntl(fd, F_GETLEASE) == F_WRLCK ? 0 : EBUSY;
  (void)::fcntl(fd, F_SETLEASE, F_UNLCK);
  if (::fchmod(fd, NewFileMode()) != 0 && err == 0) return errno;
  return err;
}

int PosixHostFs::Close(int fd) {
  // After close(2) fails the descriptor is gone all the same: never retry.
  return ::close(fd) != 0 && errno != EINTR ? errno : 0;
}

int PosixHostFs::Unlink(const std::string& path) { return ::unlink(path.c_str()) != 0 ? errno : 0; }

int PosixHostFs::Mkdir(const std::string& path) { return ::mkdir(path.c_str(), 0777) != 0 ? errno : 0; }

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

void PosixHostFs::SyncDirEach(const std::vector<std::string>& paths, std::vector<int>* errs) {
  errs->assign(paths.size(), 0);
  OnFewThreads(paths.size(), [&](size_t i) { (*errs)[i] = SyncDir(paths[i]); });
}

int64_t PosixHostFs::ProcessId() { return ::getpid(); }

bool PosixHostFs::ProcessAlive(int64_t id) {
  if (id <= 0 || id > INT32_MAX) return false;
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

}  // namespace platform
