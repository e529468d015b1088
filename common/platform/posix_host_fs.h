// HostFs over the POSIX calls of the machine the kit runs on.
#pragma once

#include "platform/host_fs.h"

namespace platform {

// Puts the HostFs calls on the host's own POSIX file calls. It declares no fields, so what links
// one call to the next is the descriptor that Open hands out through `fd` and the caller passes on
// until Close. Results come back through pointer arguments, which leaves the int return free for
// an error code; SyncEach and SyncDirEach return nothing and use `errs` instead.
class PosixHostFs final : public HostFs {
 public:
  int Stat(const std::string& path, HostStat* st) override;
  int Lstat(const std::string& path, HostStat* st) override;
  int ListDir(const std::string& path, std::vector<std::string>* names) override;
  int Open(const std::string& path, HostOpen mode, int* fd) override;
  int Read(int fd, void* buf, size_t n, size_t* got) override;
  int Write(int fd, const void* buf, size_t n, size_t* put) override;
  int Seek(int fd, uint64_t pos) override;
  int Size(int fd, uint64_t* size) override;
  int Sync(int fd) override;
  void SyncEach(const std::vector<int>& fds, std::vector<int>* errs) override;
  void StartWriteback(int fd) override;
  int Truncate(int fd, uint64_t size) override;
  int ConfirmOverwrite(int fd) override;
  int Close(int fd) override;
  int Unlink(const std::string& path) override;
  int Mkdir(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int SyncDir(const std::string& path) override;
  void SyncDirEach(const std::vector<std::string>& paths, std::vector<int>* errs) override;
  int64_t ProcessId() override;
  bool ProcessAlive(int64_t id) override;
};

}  // namespace platform
