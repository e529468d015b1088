// A host that only looks: every call that would make, change or remove an
// entry, or take a lock, is refused (EROFS), and a file opened for reading
// and writing is opened for reading, once the host says the running user
// may write it (else the open fails as it would). What answers a status or
// a dry run runs on it, so that it cannot change the board whatever it
// meets. It derives from the seam itself: each call of the seam is
// decided here, passed on as a query or refused as a change.
#pragma once

#include "seams/host_fs.h"

namespace platform {

class ReadOnlyHostFs final : public HostFs {
 public:
  explicit ReadOnlyHostFs(HostFs& inner) : inner_(inner) {}

  // Queries, and what reads or gives back a handle it opened: passed on.
  int Stat(const std::string& p, HostStat* st) override { return inner_.Stat(p, st); }
  int Lstat(const std::string& p, HostStat* st) override { return inner_.Lstat(p, st); }
  int ListDir(const std::string& p, std::vector<std::string>* n) override { return inner_.ListDir(p, n); }
  int Open(const std::string& p, HostOpen m, int* fd) override;
  int Read(int fd, void* buf, size_t n, size_t* got) override { return inner_.Read(fd, buf, n, got); }
  int Seek(int fd, uint64_t pos) override { return inner_.Seek(fd, pos); }
  int Fstat(int fd, HostStat* st) override { return inner_.Fstat(fd, st); }
  int MayWrite(const std::string& p) override { return inner_.MayWrite(p); }
  int Close(int fd) override { return inner_.Close(fd); }
  void CloseWhenIdle(int fd) override { inner_.CloseWhenIdle(fd); }
  int ProbeLock(const std::string& p, HostLockProbe* probe) override { return inner_.ProbeLock(p, probe); }
  int64_t FilesNow() override { return inner_.FilesNow(); }

  // Changes: refused, or (for what only hints or undoes) nothing done.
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
  void UnmarkForExit(const std::string&) override {}  // it marks nothing

 private:
  HostFs& inner_;
};

}  // namespace platform
