#include "dos/read_only_host_fs.h"

#include <cerrno>

namespace platform {

int ReadOnlyHostFs::Open(const std::string& p, HostOpen m, int* fd) {
  switch (m) {
    case HostOpen::kRead: return inner_.Open(p, HostOpen::kRead, fd);
    // What refuses the run its open for writing refuses this one too: a
    // file the running user may not write.
    case HostOpen::kReadWrite:
      if (const int err = MayWrite(p); err != 0) return err;
      return inner_.Open(p, HostOpen::kRead, fd);
    default: return EROFS;
  }
}

int ReadOnlyHostFs::Write(int, const void*, size_t, size_t*) { return EROFS; }
int ReadOnlyHostFs::Sync(int) { return EROFS; }
int ReadOnlyHostFs::CopyAccess(const std::string&, int) { return EROFS; }
int ReadOnlyHostFs::Unlink(const std::string&) { return EROFS; }
int ReadOnlyHostFs::Mkdir(const std::string&) { return EROFS; }
int ReadOnlyHostFs::Rename(const std::string&, const std::string&) { return EROFS; }
int ReadOnlyHostFs::SyncDir(const std::string&) { return EROFS; }
int ReadOnlyHostFs::CreateLock(const std::string&, std::string_view, int*) { return EROFS; }
int ReadOnlyHostFs::RemoveLock(const std::string&, const HostStat&, bool) { return EROFS; }
int ReadOnlyHostFs::HoldLock(const std::string&, int*) { return EROFS; }

}  // namespace platform
