// HostFs over the POSIX calls of the machine the kit runs on, every entry
// reached relative to the handle of its directory (openat, fstatat,
// mkdirat, renameat2, linkat, unlinkat). The files that bear an exit mark
// (kCreateOwned, MarkForExit) and still are the file marked are removed
// when a signal ends the process: new files, then lock files, as undo
// steps of the signals (host/fatal_signals.h).
#pragma once

#include "seams/host_fs.h"

namespace platform {

class PosixHostFs final : public HostFs {
 public:
  int OpenRoot(const std::string& path, int* dir) override;
  int OpenDir(int dir, const std::string& name, bool follow, int* sub) override;
  int StatAt(int dir, const std::string& name, bool follow, HostStat* st) override;
  int ListDir(int dir, std::vector<std::string>* names) override;
  int Open(int dir, const std::string& name, HostOpen mode, bool follow, int* fd) override;
  int Read(int fd, void* buf, size_t n, size_t* got) override;
  int Write(int fd, const void* buf, size_t n, size_t* put) override;
  int Seek(int fd, uint64_t pos) override;
  int Fstat(int fd, HostStat* st) override;
  int Sync(int fd) override;
  void StartWriteback(int fd) override;
  int CopyAccess(int from, int fd) override;
  int SetMode(int fd, uint32_t mode) override;
  int MayWrite(int dir, const std::string& name) override;
  int Close(int fd) override;
  void CloseWhenIdle(int fd) override;
  int Unlink(int dir, const std::string& name) override;
  int UnlinkSeen(int dir, const std::string& name, const HostStat& seen) override;
  int Mkdir(int dir, const std::string& name, int* sub) override;
  int Rename(int from_dir, const std::string& from, int to_dir, const std::string& to, bool replace) override;
  int Link(int dir, const std::string& name, int to_dir, const std::string& to) override;
  int HoldLock(int fd) override;
  int ProbeLock(int fd) override;
  int ListedLock(int fd) override;
  int MarkForExit(int dir, const std::string& name, int fd, bool lock) override;
  void UnmarkForExit(const std::string& name, const HostStat& made) override;
  int64_t FilesNow() override;
};

}  // namespace platform
