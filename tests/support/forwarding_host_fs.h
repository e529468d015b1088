// A host that hands every call to another one: for test and benchmark
// wrappers that watch or change a few calls.
#pragma once

#include "seams/host_fs.h"

namespace testing_support {

// Passes each call straight to the wrapped host and hands back its result and out-parameters
// untouched, so a subclass overrides just the calls it cares about. Handles come from the inner
// host and mean something only to it. Calls the inner host makes on itself do not come back
// through the wrapper. A virtual function added to HostFs with a body of its own needs a forwarder
// here too, or that body runs instead of the inner host's.
class ForwardingHostFs : public platform::HostFs {
 public:
  using HostStat = platform::HostStat;
  using HostOpen = platform::HostOpen;

  // Takes the base type, so one wrapper can stand inside another.
  explicit ForwardingHostFs(platform::HostFs& inner) : inner_(inner) {}

  int OpenRoot(const std::string& p, int* dir) override { return inner_.OpenRoot(p, dir); }
  int OpenDir(int dir, const std::string& n, bool follow, int* sub) override {
    return inner_.OpenDir(dir, n, follow, sub);
  }
  int StatAt(int dir, const std::string& n, bool follow, HostStat* st) override {
    return inner_.StatAt(dir, n, follow, st);
  }
  int ListDir(int dir, std::vector<std::string>* n) override { return inner_.ListDir(dir, n); }
  int Open(int dir, const std::string& n, HostOpen m, bool follow, int* fd) override {
    return inner_.Open(dir, n, m, follow, fd);
  }
  int Read(int fd, void* buf, size_t n, size_t* got) override { return inner_.Read(fd, buf, n, got); }
  int Write(int fd, const void* buf, size_t n, size_t* put) override { return inner_.Write(fd, buf, n, put); }
  int Seek(int fd, uint64_t pos) override { return inner_.Seek(fd, pos); }
  int Fstat(int fd, HostStat* st) override { return inner_.Fstat(fd, st); }
  int Sync(int fd) override { return inner_.Sync(fd); }
  void StartWriteback(int fd) override { inner_.StartWriteback(fd); }
  int CopyAccess(int from, int fd) override { return inner_.CopyAccess(from, fd); }
  int SetMode(int fd, uint32_t mode) override { return inner_.SetMode(fd, mode); }
  int MayWrite(int dir, const std::string& n) override { return inner_.MayWrite(dir, n); }
  int Close(int fd) override { return inner_.Close(fd); }
  // A second way for a handle to end: a wrapper that keeps track of open handles has to override
  // this along with Close.
  void CloseWhenIdle(int fd) override { inner_.CloseWhenIdle(fd); }
  int Unlink(int dir, const std::string& n) override { return inner_.Unlink(dir, n); }
  // `seen` goes on as it came, so a wrapper that alters what StatAt or Fstat tell must turn it
  // back into the inner host's values first.
  int UnlinkSeen(int dir, const std::string& n, const HostStat& seen) override {
    return inner_.UnlinkSeen(dir, n, seen);
  }
  int Mkdir(int dir, const std::string& n, int* sub) override { return inner_.Mkdir(dir, n, sub); }
  int Rename(int from_dir, const std::string& a, int to_dir, const std::string& b, bool replace) override {
    return inner_.Rename(from_dir, a, to_dir, b, replace);
  }
  int Link(int dir, const std::string& n, int to_dir, const std::string& to) override {
    return inner_.Link(dir, n, to_dir, to);
  }
  int HoldLock(int fd) override { return inner_.HoldLock(fd); }
  int ProbeLock(int fd) override { return inner_.ProbeLock(fd); }
  int ListedLock(int fd) override { return inner_.ListedLock(fd); }
  int MarkForExit(int dir, const std::string& n, int fd, bool lock) override {
    return inner_.MarkForExit(dir, n, fd, lock);
  }
  void UnmarkForExit(const std::string& n, const HostStat& made) override { inner_.UnmarkForExit(n, made); }
  int64_t FilesNow() override { return inner_.FilesNow(); }

 protected:
  // Overrides make the real call through this; calling the same method on themselves would
  // recurse.
  platform::HostFs& inner() { return inner_; }

 private:
  // Not owned: the inner host must outlive the wrapper.
  platform::HostFs& inner_;
};

}  // namespace testing_support
