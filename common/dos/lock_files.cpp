#include "dos/lock_files.h"

#include <cerrno>
#include <string_view>
#include <vector>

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
  for (const auto& [host, held] : held_) (void)files_.host().Close(held.fd);
}

// A lock is made at a name that a fresh look found free; since no file
// system here makes a name without regard to case in one step, another
// program may have made the lock's twin (another case, as DOS programs
// spell it) at the same moment. The directory is looked at again once the
// lock stands: with a twin beside it, it goes again, and the lock is the
// other's. Otherwise what ended runs left in the directory goes, by that
// same look: among it the lock files' own names, which a power failure at
// the moment of a link can leave behind where no rewrite follows.
DosError LockFiles::Take(const DosName& lock) {
  std::string host;
  if (DosError err = files_.HostPath(lock, &host); err != DosError::kOk) return err;
  HostFs& fs = files_.host();
  HostProcess& process = files_.process();
  const std::string content = std::string(kKitLockMark) + program_ + ", process " +
                              std::to_string(process.ProcessId()) + " on " + process.HostName() + "\r\n";
  int fd = -1;
  if (int err = fs.CreateLock(host, content, &fd); err != 0) {
    return err == EEXIST ? DosError::kFileExists : DosErrorFromErrno(err, IoKind::kOther);
  }
  HostStat made;
  (void)fs.Fstat(fd, &made);
  std::vector<std::string> names;
  if (files_.EntriesAnswering(host, &names) > 1) {
    fs.UnmarkForExit(host);
    HostStat now;
    if (fs.Lstat(host, &now) == 0 && now.SameFile(made)) (void)fs.Unlink(host);
    (void)fs.Close(fd);
    return DosError::kFileExists;
  }
  ReplaceFiles::SweepLeftovers(files_, HostParentOf(host), names, {});
  // A handle kept from a run of this process that was stopped dead.
  if (auto old = held_.find(host); old != held_.end()) (void)fs.Close(old->second.fd);
  held_[host] = Held{fd, made};
  return DosError::kOk;
}

DosError LockFiles::MayTake(const DosName& lock) {
  DosFiles::Resolved r;
  if (DosError err = files_.Resolve(lock, &r); err != DosError::kOk) return err;
  if (r.entry) return DosError::kFileExists;
  return DosErrorFromErrno(files_.host().MayWrite(r.parent), IoKind::kOther);
}

// The host's lock (flock) is asked first: a lock file that somebody holds it
// on is live, whatever it holds and whenever it was made (another program's
// that takes that lock too, a run of the kit in another container, or on
// another machine that shares the file system and started before this one).
// A lock file from before the machine started that nobody holds has no live
// holder, whoever made it: that is how a lock comes back after a power
// failure, its removal never having reached the disk, and perhaps its
// content neither.
DosError LockFiles::Look(const DosName& lock, LockLook* look) {
  *look = LockLook{};
  std::string host;
  if (DosError err = files_.HostPath(lock, &host); err != DosError::kOk) return err;
  HostFs& fs = files_.host();
  HostLockProbe probe;
  const int err = fs.ProbeLock(host, &probe);
  if (err == ENOENT || err == ESTALE) return DosError::kOk;  // gone, or replaced: look again
  if (err != 0) return DosErrorFromErrno(err, IoKind::kOther);
  look->entry = probe.entry;
  const bool regular = probe.entry.is_regular();
  const bool kit = regular && probe.content.starts_with(kKitLockMark);
  if (kit) look->holder = *KitLockHolder(probe.content);
  look->host_lock = regular && (probe.held == 0 || probe.held == EWOULDBLOCK);
  const int64_t boot = files_.process().BootTime();
  if (regular && probe.held == EWOULDBLOCK) {
    look->verdict = LockLook::kHeld;
    if (!kit) look->holder = ForeignLockHolder(probe.content);
  } else if (boot > 0 && probe.entry.ctime_ns < boot) {
    look->verdict = LockLook::kBeforeBoot;
  } else if (kit && probe.held == 0) {
    look->verdict = LockLook::kHolderGone;
  } else {
    look->verdict = LockLook::kUnknown;
  }
  return DosError::kOk;
}

DosError LockFiles::Break(const DosName& lock, const LockLook& look) {
  if (look.verdict == LockLook::kGone) return DosError::kOk;
  const HostStat& e = look.entry;
  if (e.is_dir() || (e.is_regular() && !e.owner_writable)) return DosError::kAccessDenied;
  std::string host;
  if (DosError err = files_.HostPath(lock, &host); err != DosError::kOk) return err;
  const int err = files_.host().RemoveLock(host, e, look.host_lock);
  if (err == ESTALE || err == EWOULDBLOCK || err == ENOENT) return DosError::kOk;
  return DosErrorFromErrno(err, IoKind::kOther);
}

DosError LockFiles::Give(const DosName& lock) {
  std::string host;
  if (DosError err = files_.HostPath(lock, &host); err != DosError::kOk) return err;
  auto it = held_.find(host);
  if (it == held_.end()) {
    DosFileInfo info;
    if (files_.GetAttributes(lock, &info) != DosError::kOk || info.is_dir) return DosError::kOk;
    return files_.Delete(lock);
  }
  HostFs& fs = files_.host();
  const Held held = it->second;
  held_.erase(it);
  fs.UnmarkForExit(host);
  // Somebody may have broken it and taken the name for a lock of their own.
  HostStat now;
  int err = fs.Lstat(host, &now);
  err = err == 0 && now.SameFile(held.file) ? fs.Unlink(host) : 0;
  const int closed = fs.Close(held.fd);  // the host's lock goes with the handle, after the file
  return DosErrorFromErrno(err != 0 ? err : closed, IoKind::kOther);
}

void LockFiles::GiveAll() {
  for (const auto& [host, held] : held_) ReplaceFiles::RemoveOwn(files_.host(), host, held.file, held.fd);
  held_.clear();
}

}  // namespace platform
