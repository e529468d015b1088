#include "platform/posix_host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
  }
  int f = ::open(path.c_str(), flags, 0666);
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

void PosixHostFs::StartWriteback(int fd) { (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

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

int64_t PosixHostFs::ProcessId() { return ::getpid(); }

bool PosixHostFs::ProcessAlive(int64_t id) {
  if (id <= 0 || id > INT32_MAX) return false;
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

}  // namespace platform
