// A host that only looks: every call that would make, change or remove an
// entry, or take a lock, is refused (EROFS), and a file opened for reading
// and writing is opened for reading, once the host says the running user
// may write it (else the open fails as it would). Whether somebody holds
// the host's lock on a file is read from the host's list of locks
// (/proc/locks), which takes none: a program that tests the lock at that
// moment never finds it held by the report. What answers a status or a dry run runs on it, so that it
// cannot change the board whatever it meets. It derives from the seam
// itself: each call of the seam is decided here, passed on as a query or
// refused as a change.
#pragma once

#include "seams/host_fs.h"

namespace platform {

class ReadOnlyHostFs final : public HostFs {
 public:
  explicit ReadOnlyHostFs(HostFs& inner) : inner_(inner) {}

  // Queries, and what reads or gives back a handle it opened: passed on.
  int OpenRoot(const std::string& p, int* dir) override { return inner_.OpenRoot(p, dir); }
  int OpenDir(int dir, const std::string& n, bool follow, int* sub) override {
    return inner_.OpenDir(dir, n, follow, sub);
  }
  int StatAt(int dir, const std::string& n, bool follow, HostStat* st) override {
    return inner_.StatAt(dir, n, follow, st);
  }
  int ListDir(int dir, std::vector<std::string>* n) override { return inner_.ListDir(dir, n); }
  int Open(int dir, const std::string& n, HostOpen m, bool follow, int* fd) override;
  int Read(int fd, void* buf, size_t n, size_t* got) override { return inner_.Read(fd, buf, n, got); }
  int Seek(int fd, uint64_t pos) override { return inner_.Seek(fd, pos); }
  int Fstat(int fd, HostStat* st) override { return inner_.Fstat(fd, st); }
  int MayWrite(int dir, const std::string& n) override { return inner_.MayWrite(dir, n); }
  int Close(int fd) override { return inner_.Close(fd); }
  void CloseWhenIdle(int fd) override { inner_.CloseWhenIdle(fd); }
  int ProbeLock(int fd) override;
  int ListedLock(int fd) override { return inner_.ListedLock(fd); }
  int64_t FilesNow() override { return inner_.FilesNow(); }

  // Changes: refused, or (for what only hints or undoes) nothing done.
  int Write(int, const void*, size_t, size_t*) override;
  int Sync(int) override;
  void StartWriteback(int) override {}
  int CopyAccess(int, int) override;
  int SetMode(int, uint32_t) override;
  int Unlink(int, const std::string&) override;
  int UnlinkSeen(int, const std::string&, const HostStat&) override;
  int Mkdir(int, const std::string&, int*) override;
  int Rename(int, const std::string&, int, const std::string&, bool) override;
  int Link(int, const std::string&, int, const std::string&) override;
  int HoldLock(int) override;
  int MarkForExit(int, const std::string&, int, bool) override;
  void UnmarkForExit(const std::string&, const HostStat&) override {}  // it marks nothing

 private:
  HostFs& inner_;
};

}  // namespace platform
