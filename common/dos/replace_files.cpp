#include "dos/replace_files.h"

#include <cerrno>
#include <string_view>
#include <vector>

namespace platform {
namespace {

// What follows the target's name in a sibling's: "3rdparty.dat.$$$4711.2"
// is the second new file that process 4711 made, for 3rdparty.dat.
constexpr std::string_view kSiblingMark = ".$$$";

// The process number in a sibling's name, 4711 of "3rdparty.dat.$$$4711.2",
// and where its mark begins; -1 when `name` is not exactly of that form (a
// target's name, the mark, up to 18 digits, a dot and up to 18 digits).
int64_t SiblingOwner(const std::string& name, size_t* mark_at) {
  const size_t mark = name.rfind(kSiblingMark);
  if (mark == std::string::npos || mark == 0) return -1;
  const size_t digits = mark + kSiblingMark.size();
  const size_t dot = name.find('.', digits);
  if (dot == std::string::npos || dot == digits || dot > digits + 18) return -1;
  const size_t count = name.size() - dot - 1;
  if (count == 0 || count > 18 || name.find_first_not_of("0123456789", dot + 1) != std::string::npos) return -1;
  int64_t id = 0;
  for (size_t i = digits; i < dot; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    id = id * 10 + (name[i] - '0');
  }
  *mark_at = mark;
  return id;
}

}  // namespace

// A file nobody holds the host's lock (flock) on has no maker left: it goes,
// that very entry and only while this sweep holds that lock itself. Where
// the host cannot tell (a file system without such locks), the process
// number in the name is asked, as sound as it is among this machine's
// processes: one of a run that is still going is its own business, and one
// at this process's own number that this run did not make was left by an
// earlier run under the same number, or planted there.
void ReplaceFiles::SweepLeftovers(DosFiles& files, const DosFiles::Resolved& at,
                                  const std::function<bool(const std::string&)>& ours,
                                  const std::vector<std::string>* names) {
  HostFs& fs = files.host();
  HostProcess& process = files.process();
  if (at.dir == nullptr) return;
  const int dir = at.dir->fd();
  std::vector<std::string> listed;
  if (names == nullptr) {
    if (fs.ListDir(dir, &listed) != 0) return;
    names = &listed;
  }
  const uint32_t user = process.EffectiveUser();
  for (const std::string& name : *names) {
    size_t mark = 0;
    const int64_t owner = SiblingOwner(name, &mark);
    if (owner < 0) continue;
    // This process's own number: a file of its own that it still uses, or
    // one an earlier run under the same number left, which only a sweep
    // that knows what this run made can tell apart.
    const bool mine = owner == process.ProcessId();
    if (mine && (!ours || ours(HostJoin(at.parent, name)))) continue;
    HostStat entry, target;
    if (fs.StatAt(dir, name, false, &entry) != 0 || !entry.is_regular()) continue;
    const bool owned = entry.owner == user ||
                       (fs.StatAt(dir, name.substr(0, mark), false, &target) == 0 && target.owner == entry.owner);
    if (!owned) continue;
    int fd = -1;
    if (fs.Open(dir, name, HostOpen::kRead, false, &fd) != 0) continue;  // gone, or not this user's to open
    HostStat opened;
    bool goes = fs.Fstat(fd, &opened) == 0 && opened.SameEntry(entry);
    if (goes) {
      const int held = fs.HoldLock(fd);
      if (held == EWOULDBLOCK) {
        goes = false;
      } else if (held != 0) {
        goes = mine || !process.ProcessAlive(owner);
      }
    }
    if (goes) (void)fs.UnlinkSeen(dir, name, entry);  // what cannot go stays; the create tells
    (void)fs.Close(fd);
  }
}

// Names of their own that another entry has (a process of this number in
// another container, or anything planted there) are passed over: the next
// number is tried.
DosError ReplaceFiles::CreateSibling(const DosName& target, const DosName& access_of, int content_from,
                                     SiblingFile* out) {
  HostFs& fs = files_.host();
  HostProcess& process = files_.process();
  DosFiles::Resolved r;
  if (DosError err = files_.Resolve(target, &r); err != DosError::kOk) return err;
  if (r.name.empty()) return DosError::kAccessDenied;
  SweepLeftovers(files_, r, [this](const std::string& host) { return unfinished_.contains(host); });
  const int dir = r.dir->fd();
  // A name of its own for every new file, also for two of one batch whose
  // targets share a directory and a stem, or for one target twice.
  constexpr int kTries = 8;
  for (int tries = 1;; ++tries) {
    const std::string name = r.name + std::string(kSiblingMark) + std::to_string(process.ProcessId()) + "." +
                             std::to_string(++siblings_made_);
    int handle = -1;
    if (int err = fs.Open(dir, name, HostOpen::kCreateOwned, false, &handle); err != 0) {
      if (err == EEXIST && tries < kTries) continue;
      return err == EEXIST ? DosError::kAccessDenied : DosErrorFromErrno(err, IoKind::kOther);
    }
    // The host's lock, on a handle of its own that stays open until the
    // file is in place, tells other runs' sweeps that the file is being
    // made. In the moment before it is taken, a sweep may have taken the
    // file for a leftover: then it is made again under the next name.
    Unfinished made{{}, -1, r.dir, name};
    (void)fs.Fstat(handle, &made.made);
    HostStat kept, now;
    int hold = fs.Open(dir, name, HostOpen::kRead, false, &made.keep);
    if (hold != 0 && hold != ENOENT) {
      RemoveOwn(fs, dir, name, made.made, -1);
      (void)fs.Close(handle);
      return DosErrorFromErrno(hold, IoKind::kOther);
    }
    if (hold == 0) hold = fs.Fstat(made.keep, &kept) == 0 && kept.SameFile(made.made) ? fs.HoldLock(made.keep) : ENOENT;
    const bool swept = hold == EWOULDBLOCK || hold == ENOENT ||
                       (hold == 0 && (fs.StatAt(dir, name, false, &now) != 0 || !now.SameFile(made.made)));
    if (hold != 0 && made.keep >= 0) {
      (void)fs.Close(made.keep);
      made.keep = -1;  // no such locks here: the process number tells
    }
    if (swept) {
      if (made.keep >= 0) (void)fs.Close(made.keep);
      RemoveOwn(fs, dir, name, made.made, -1);
      (void)fs.Close(handle);
      if (tries < kTries) continue;
      return DosError::kAccessDenied;
    }
    out->handle = handle;
    out->host = HostJoin(r.parent, name);
    out->name = name;
    out->dir = r.dir;
    unfinished_[out->host] = std::move(made);
    break;
  }
  // Before a byte is written, so that none is ever more open than it will
  // be. A file where none stood is the board's: its directory's owner and
  // group, also when root runs the program.
  int from = content_from;
  int opened = -1;
  if (from < 0) {
    DosFiles::Resolved like;
    DosError err = files_.Resolve(access_of, &like);
    if (err != DosError::kOk) return err;
    if (like.exists && like.st.is_regular()) {
      err =
          DosErrorFromErrno(fs.Open(like.dir->fd(), like.name, HostOpen::kRead, like.follow, &opened), IoKind::kOther);
      if (err != DosError::kOk) return err;
    }
    from = opened >= 0 ? opened : dir;
  }
  const int err = fs.CopyAccess(from, out->handle);
  if (opened >= 0) (void)fs.Close(opened);
  return DosErrorFromErrno(err, IoKind::kOther);
}

DosError ReplaceFiles::MayCreateSibling(const DosName& target) {
  DosFiles::Resolved r;
  if (DosError err = files_.Resolve(target, &r); err != DosError::kOk) return err;
  return DosErrorFromErrno(files_.host().MayWrite(r.dir->fd(), "."), IoKind::kOther);
}

void ReplaceFiles::Finished(const std::string& host) {
  auto it = unfinished_.find(host);
  if (it == unfinished_.end()) return;
  files_.host().UnmarkForExit(it->second.name, it->second.made);
  if (it->second.keep >= 0) (void)files_.host().Close(it->second.keep);
  unfinished_.erase(it);
}

// rename(2) over the old file: there is no moment at which the name holds
// nothing, unlike a delete followed by a rename. A link at the target's
// name is replaced itself; what it pointed to is left alone. The target is
// looked up anew, and must still lie in the directory the sibling was made
// in: a directory of its path that was swapped meanwhile takes nothing.
DosError ReplaceFiles::ReplaceWithSibling(const SiblingFile& sibling, const DosName& target,
                                          const FileVersion& expected) {
  HostFs& fs = files_.host();
  DosFiles::Resolved dst;
  if (DosError err = files_.Resolve(target, &dst); err != DosError::kOk) return err;
  if (dst.name.empty() || (dst.entry && dst.entry_st.is_dir())) return DosError::kAccessDenied;
  if (dst.exists && (dst.st.is_dir() || !dst.st.owner_writable)) return DosError::kAccessDenied;
  if (!((dst.exists ? FileVersion::Of(dst.st) : FileVersion{}) == expected)) return DosError::kFileChanged;
  HostStat here, there;
  if (fs.Fstat(dst.dir->fd(), &here) != 0 || fs.Fstat(sibling.dir->fd(), &there) != 0 || !here.SameFile(there)) {
    return DosError::kFileChanged;
  }
  if (int err = fs.Rename(sibling.dir->fd(), sibling.name, sibling.dir->fd(), dst.name, true); err != 0) {
    return DosErrorFromErrno(err, IoKind::kOther);
  }
  Finished(sibling.host);
  return DosError::kOk;
}

DosError ReplaceFiles::RemoveSibling(const SiblingFile& sibling) {
  const int err = files_.host().Unlink(sibling.dir->fd(), sibling.name);
  Finished(sibling.host);
  return DosErrorFromErrno(err, IoKind::kOther);
}

void ReplaceFiles::RemoveUnfinished() {
  for (const auto& [host, made] : unfinished_)
    RemoveOwn(files_.host(), made.dir->fd(), made.name, made.made, made.keep);
  unfinished_.clear();
}

// Only what still is the file this run made goes; the hold goes after it.
void ReplaceFiles::RemoveOwn(HostFs& fs, int dir, const std::string& name, const HostStat& made, int fd) {
  HostStat now;
  if (fs.StatAt(dir, name, false, &now) == 0 && now.SameFile(made)) (void)fs.Unlink(dir, name);
  fs.UnmarkForExit(name, made);
  if (fd >= 0) (void)fs.Close(fd);
}

}  // namespace platform
