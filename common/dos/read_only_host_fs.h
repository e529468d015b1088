// A host that only looks: every call that would make, change or remove an
// entry, or take a lock, is refused (EROFS), and a file opened for reading
// and writing is opened for reading, once the host says the running user
// may write it (else the open fails as it would). What answers a status or a dry run
// runs on it, so that it cannot change the board whatever it meets.
#pragma once

#include "seams/host_fs.h"

namespace platform {

class ReadOnlyHostFs final : public ForwardingHostFs {
 public:
  using ForwardingHostFs::ForwardingHostFs;

  int Open(const std::string& p, HostOpen m, int* fd) override;
  int Write(int, const void*, size_t, size_t*) override;
  int Sync(int) override;
  void StartWriteback(int) override {}
  int CopyAccess(const std::string&, int) override;
  int Unlink(const std::string&) override;
  int Mkdir(const std::string&) override;
  int Rename(const std::string&, const std::string&) override;
  int SyncDir(const std::string&) override;
  int CreateLock(const std::string&, std::string_view, int*) override;
  int RemoveLock(const std::string&, const HostStat&, bool) override;
  int HoldLock(const std::string&, int*) override;
};

}  // namespace platform
