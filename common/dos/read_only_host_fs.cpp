#include "dos/read_only_host_fs.h"

#include <cerrno>

namespace platform {

int ReadOnlyHostFs::Open(int dir, const std::string& n, HostOpen m, bool follow, int* fd) {
  switch (m) {
    case HostOpen::kRead: return inner_.Open(dir, n, HostOpen::kRead, follow, fd);
    // What refuses the run its open for writing refuses this one too: a
    // file the running user may not write.
    case HostOpen::kReadWrite:
      if (const int err = MayWrite(dir, n); err != 0) return err;
      return inner_.Open(dir, n, HostOpen::kRead, follow, fd);
    default: return EROFS;
  }
}

// A look that takes no lock at all: the host's list of its locks. Where
// the host keeps none, it cannot tell.
int ReadOnlyHostFs::ProbeLock(int fd) { return inner_.ListedLock(fd); }

int ReadOnlyHostFs::Write(int, const void*, size_t, size_t*) { return EROFS; }
int ReadOnlyHostFs::Sync(int) { return EROFS; }
int ReadOnlyHostFs::CopyAccess(int, int) { return EROFS; }
int ReadOnlyHostFs::SetMode(int, uint32_t) { return EROFS; }
int ReadOnlyHostFs::Unlink(int, const std::string&) { return EROFS; }
int ReadOnlyHostFs::UnlinkSeen(int, const std::string&, const HostStat&) { return EROFS; }
int ReadOnlyHostFs::Mkdir(int, const std::string&, int*) { return EROFS; }
int ReadOnlyHostFs::Rename(int, const std::string&, int, const std::string&, bool) { return EROFS; }
int ReadOnlyHostFs::Link(int, const std::string&, int, const std::string&) { return EROFS; }
int ReadOnlyHostFs::HoldLock(int) { return EROFS; }
int ReadOnlyHostFs::MarkForExit(int, const std::string&, int, bool) { return EROFS; }

}  // namespace platform
