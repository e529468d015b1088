// HostFs over the POSIX calls of the machine the kit runs on. The files it
// makes with an exit mark (kCreateOwned, CreateLock) and that still bear
// it are removed when a signal ends the process: new files, then lock
// files, as undo steps of the signals (host/fatal_signals.h).
#pragma once

#include "seams/host_fs.h"

namespace platform {

class PosixHostFs final : public HostFs {
 public:
  int Stat(const std::string& path, HostStat* st) override;
  int Lstat(const std::string& path, HostStat* st) override;
  int ListDir(const std::string& path, std::vector<std::string>* names) override;
  int Open(const std::string& path, HostOpen mode, int* fd) override;
  int Read(int fd, void* buf, size_t n, size_t* got) override;
  int Write(int fd, const void* buf, size_t n, size_t* put) override;
  int Seek(int fd, uint64_t pos) override;
  int Fstat(int fd, HostStat* st) override;
  int Sync(int fd) override;
  void StartWriteback(int fd) override;
  int CopyAccess(const std::string& from, int fd) override;
  int MayWrite(const std::string& path) override;
  int Close(int fd) override;
  void CloseWhenIdle(int fd) override;
  int Unlink(const std::string& path) override;
  int Mkdir(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int SyncDir(const std::string& path) override;
  int CreateLock(const std::string& path, std::string_view content, int* fd) override;
  int ProbeLock(const std::string& path, HostLockProbe* probe) override;
  int RemoveLock(const std::string& path, const HostStat& seen, bool unheld) override;
  int HoldLock(const std::string& path, int* fd) override;
  void UnmarkForExit(const std::string& path) override;
  int64_t FilesNow() override;
};

}  // namespace platform
