#include "dos/lock_files.h"

#include <cerrno>
#include <string_view>
#include <vector>

#include "dos/cp437.h"
#include "dos/replace_files.h"

namespace platform {

std::optional<std::string> KitLockHolder(std::string_view content) {
  if (!content.starts_with(kKitLockMark)) return std::nullopt;
  std::string_view holder = content.substr(kKitLockMark.size());
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\r')) holder.remove_suffix(1);
  return std::string(holder);
}

// The first line, with every control code shown as "?" (the bottom row
// would show it as a glyph), else "another program".
std::string ForeignLockHolder(std::string_view content) {
  std::string line(content.substr(0, content.find_first_of(std::string_view("\r\n\0", 3))));
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line.empty() ? "another program" : line;
}

LockFiles::~LockFiles() {
  for (const auto& [key, held] : held_) (void)files_.host().Close(held.fd);
}

// The lock is made whole (its content written, the host's lock on it taken)
// under a name of this process's own beside it, and then given its name in
// one step (linkat), which fails when any entry has the name: no waiter
// ever finds it empty, as one killed between its create and its write would
// leave it, which would look like another program's lock. It bears its
// exit mark at its name before it takes it. The name of its own is swept
// as a leftover if the process dies before it is gone: the host's lock,
// taken at once, tells a sweep that it is still being made; one that a
// sweep took for a leftover in the moment before that lock (it is no
// longer at its name once the lock is held) is made again under another
// name. Where the file system has no hard links, the lock is made at its
// name directly. Lock files are readable by everybody, whatever the umask:
// a waiter of another user must be able to tell who holds the lock.
//
// Since no file system here makes a name without regard to case in one
// step, another program may have made the lock's twin (another case, as
// DOS programs spell it) at the same moment. The directory is looked at
// again once the lock stands: with a twin beside it, it goes again, and
// the lock is the other's. Otherwise what ended runs left in the directory
// goes, by that same look: among it the lock files' own names, which a
// power failure at the moment of a link can leave behind where no rewrite
// follows.
DosError LockFiles::Take(const DosName& lock) {
  DosFiles::Resolved r;
  if (DosError err = files_.Resolve(lock, &r); err != DosError::kOk) return err;
  if (r.entry) return DosError::kFileExists;  // taken: no need to make anything
  if (r.name.empty()) return DosError::kAccessDenied;
  HostFs& fs = files_.host();
  HostProcess& process = files_.process();
  const int dir = r.dir->fd();
  const std::string content = std::string(kKitLockMark) + program_ + ", process " +
                              std::to_string(process.ProcessId()) + " on " + process.HostName() + "\r\n";
  constexpr uint32_t kReadableByAll = 0644;
  int fd = -1;
  HostStat made;
  for (int tries = 0;; ++tries) {
    if (tries == 8) return DosError::kFileExists;  // the waiter looks again
    const std::string own = r.name + ".$$$" + std::to_string(process.ProcessId()) + "." + std::to_string(++own_names_);
    int err = fs.Open(dir, own, HostOpen::kCreateOwned, false, &fd);
    if (err == EEXIST) continue;  // a name another machine's process uses, or something planted
    if (err != 0) return DosErrorFromErrno(err, IoKind::kOther);
    HostStat now;
    (void)fs.Fstat(fd, &made);
    (void)fs.SetMode(fd, kReadableByAll);
    const int lock_err = fs.HoldLock(fd);
    if (lock_err == EWOULDBLOCK || fs.StatAt(dir, own, false, &now) != 0 || !now.SameFile(made)) {
      fs.UnmarkForExit(own, made);
      (void)fs.Close(fd);  // a sweep has it: it goes with that sweep
      continue;
    }
    if (lock_err == 0) {
      size_t put = 0;
      err = fs.Write(fd, content.data(), content.size(), &put);
    }
    if (err == 0) err = fs.MarkForExit(dir, r.name, fd, true);
    const int linked = err != 0 ? err : fs.Link(dir, own, dir, r.name);
    const int unlinked = fs.Unlink(dir, own);
    fs.UnmarkForExit(own, made);
    if (linked == 0 && unlinked != 0) {
      ReplaceFiles::RemoveOwn(fs, dir, r.name, made, fd);
      return DosErrorFromErrno(unlinked, IoKind::kOther);
    }
    if (linked == 0) break;
    fs.UnmarkForExit(r.name, made);
    (void)fs.Close(fd);
    fd = -1;
    if (linked == EEXIST) return DosError::kFileExists;
    if (linked == ENOENT) continue;  // swept meanwhile, where the host's lock does not tell
    if (linked != EPERM && linked != EOPNOTSUPP && linked != ENOSYS) return DosErrorFromErrno(linked, IoKind::kOther);
    // No hard links here: made at its name, empty until written.
    err = fs.Open(dir, r.name, HostOpen::kCreateExclusive, false, &fd);
    if (err == 0 && (err = fs.MarkForExit(dir, r.name, fd, true)) != 0) {
      (void)fs.Unlink(dir, r.name);
      (void)fs.Close(fd);
    }
    if (err != 0) return err == EEXIST ? DosError::kFileExists : DosErrorFromErrno(err, IoKind::kOther);
    (void)fs.Fstat(fd, &made);
    (void)fs.SetMode(fd, kReadableByAll);
    size_t put = 0;
    if (fs.HoldLock(fd) == 0) (void)fs.Write(fd, content.data(), content.size(), &put);
    break;
  }
  std::vector<std::string> names;
  if (files_.EntriesAnswering(r, &names) > 1) {
    ReplaceFiles::RemoveOwn(fs, dir, r.name, made, fd);
    return DosError::kFileExists;
  }
  ReplaceFiles::SweepLeftovers(files_, r, {}, &names);
  // A handle kept from a run of this process that was stopped dead.
  const std::string key = files_.DosKey(lock);
  if (auto old = held_.find(key); old != held_.end()) (void)fs.Close(old->second.fd);
  held_[key] = Held{fd, made, r.dir, r.name, r.parent};
  return DosError::kOk;
}

DosError LockFiles::MayTake(const DosName& lock) {
  DosFiles::Resolved r;
  if (DosError err = files_.Resolve(lock, &r); err != DosError::kOk) return err;
  if (r.entry) return DosError::kFileExists;
  return DosErrorFromErrno(files_.host().MayWrite(r.dir->fd(), "."), IoKind::kOther);
}

// The host's lock (flock) is asked first: a lock file that somebody holds it
// on is live, whatever it holds and whenever it was made (another program's
// that takes that lock too, a run of the kit in another container, or on
// another machine that shares the file system and started before this one).
// A lock file from before the machine started that nobody holds has no live
// holder, whoever made it: that is how a lock comes back after a power
// failure, its removal never having reached the disk, and perhaps its
// content neither. The look reads the file through a handle of its own,
// opened at the entry seen (never through a link), and asks the host about
// that very handle.
DosError LockFiles::Look(const DosName& lock, LockLook* look) {
  *look = LockLook{};
  DosFiles::Resolved r;
  if (DosError err = files_.Resolve(lock, &r); err != DosError::kOk) return err;
  if (!r.entry) return DosError::kOk;  // gone: look again
  look->entry = r.entry_st;
  if (!r.entry_st.is_regular() || r.name.empty()) {
    look->verdict = LockLook::kNotAFile;
    return DosError::kOk;
  }
  HostFs& fs = files_.host();
  std::string content;
  int held = 0;
  int fd = -1;
  const int err = fs.Open(r.dir->fd(), r.name, HostOpen::kRead, false, &fd);
  if (err == ENOENT || err == ELOOP) return DosError::kOk;  // gone, or replaced: look again
  if (err != 0) {
    held = err;  // it cannot be looked into: nothing is known of its holder
  } else {
    HostStat opened;
    if (fs.Fstat(fd, &opened) != 0 || !opened.SameFile(r.entry_st)) {
      (void)fs.Close(fd);
      *look = LockLook{};
      return DosError::kOk;  // replaced between the two looks
    }
    char buf[256];
    size_t got = 0;
    const int read = fs.Read(fd, buf, sizeof buf, &got);
    if (read == 0) content.assign(buf, got);
    held = fs.ProbeLock(fd);
    const int closed = fs.Close(fd);
    if (read != 0 || closed != 0) return DosErrorFromErrno(read != 0 ? read : closed, IoKind::kRead);
  }
  const bool kit = content.starts_with(kKitLockMark);
  if (kit) look->holder = *KitLockHolder(content);
  look->host_lock = held == 0 || held == EWOULDBLOCK;
  const int64_t boot = files_.process().BootTime();
  if (held == EWOULDBLOCK) {
    look->verdict = LockLook::kHeld;
    if (!kit) look->holder = ForeignLockHolder(content);
  } else if (boot > 0 && r.entry_st.ctime_ns < boot) {
    look->verdict = LockLook::kBeforeBoot;
  } else if (kit && held == 0) {
    look->verdict = LockLook::kHolderGone;
  } else {
    look->verdict = LockLook::kUnknown;
  }
  return DosError::kOk;
}

// The entry is removed only while it still is the one seen. Where the
// host's lock tells about its holder, it is taken first, on a handle of the
// entry itself: while this program holds it nobody else does, so the lock
// has no holder at the moment of its removal.
DosError LockFiles::Break(const DosName& lock, const LockLook& look) {
  if (look.verdict == LockLook::kGone) return DosError::kOk;
  const HostStat& e = look.entry;
  if (!e.is_regular() || !e.owner_writable) return DosError::kAccessDenied;
  DosFiles::Resolved r;
  if (DosError err = files_.Resolve(lock, &r); err != DosError::kOk) return err;
  if (!r.entry || r.name.empty()) return DosError::kOk;
  HostFs& fs = files_.host();
  const int dir = r.dir->fd();
  int fd = -1;
  if (look.host_lock) {
    int err = fs.Open(dir, r.name, HostOpen::kRead, false, &fd);
    if (err == ENOENT || err == ELOOP) return DosError::kOk;
    if (err != 0) return DosErrorFromErrno(err, IoKind::kOther);
    HostStat opened;
    err = fs.HoldLock(fd);
    if (err == 0 && (fs.Fstat(fd, &opened) != 0 || !opened.SameEntry(e))) err = ESTALE;
    if (err != 0) {
      (void)fs.Close(fd);
      return err == ESTALE || err == EWOULDBLOCK ? DosError::kOk : DosErrorFromErrno(err, IoKind::kOther);
    }
  }
  int err = fs.UnlinkSeen(dir, r.name, e);
  if (err == ESTALE || err == ENOENT) err = 0;
  const int closed = fd >= 0 ? fs.Close(fd) : 0;
  return DosErrorFromErrno(err != 0 ? err : closed, IoKind::kOther);
}

DosError LockFiles::StillAlone(const DosName& lock, std::string* own, std::string* twin) {
  auto it = held_.find(files_.DosKey(lock));
  if (it == held_.end()) return DosError::kOk;
  DosFiles::Resolved at;
  at.dir = it->second.dir;
  at.name = it->second.name;
  at.parent = it->second.parent;
  std::vector<std::string> names;
  if (files_.EntriesAnswering(at, &names) <= 1) return DosError::kOk;
  *own = it->second.name;
  const auto mine = Utf8ToCp437(it->second.name);
  for (const std::string& name : names) {
    const auto dos = Utf8ToCp437(name);
    if (name != it->second.name && dos && mine && FoldDosName(*dos) == FoldDosName(*mine)) *twin = name;
  }
  return DosError::kFileExists;
}

// The lock this process holds is known by its DOS name, so that it is
// given back even where another entry has come to answer to that name.
DosError LockFiles::Give(const DosName& lock) {
  auto it = held_.find(files_.DosKey(lock));
  if (it == held_.end()) {
    DosFileInfo info;
    if (files_.GetAttributes(lock, &info) != DosError::kOk || info.is_dir) return DosError::kOk;
    return files_.Delete(lock);
  }
  HostFs& fs = files_.host();
  const Held held = it->second;
  held_.erase(it);
  fs.UnmarkForExit(held.name, held.file);
  // Somebody may have broken it and taken the name for a lock of their own.
  HostStat now;
  const int dir = held.dir->fd();
  int err = fs.StatAt(dir, held.name, false, &now);
  err = err == 0 && now.SameFile(held.file) ? fs.Unlink(dir, held.name) : 0;
  const int closed = fs.Close(held.fd);  // the host's lock goes with the handle, after the file
  return DosErrorFromErrno(err != 0 ? err : closed, IoKind::kOther);
}

void LockFiles::GiveAll() {
  for (const auto& [key, held] : held_)
    ReplaceFiles::RemoveOwn(files_.host(), held.dir->fd(), held.name, held.file, held.fd);
  held_.clear();
}

}  // namespace platform
