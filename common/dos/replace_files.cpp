#include "dos/replace_files.h"

#include <cerrno>
#include <string_view>
#include <vector>

namespace platform {
namespace {

// What follows the target's name in a sibling's: "3rdparty.dat.$$$4711.2"
// is the second new file that process 4711 made, for 3rdparty.dat.
constexpr std::string_view kSiblingMark = ".$$$";

// The process number in a sibling's name, 4711 of "3rdparty.dat.$$$4711.2"
// (or of "3rdparty.$$$4711", as earlier versions named them); -1 when
// `name` is no sibling's name.
int64_t SiblingOwner(const std::string& name) {
  const size_t mark = name.rfind(kSiblingMark);
  if (mark == std::string::npos || mark == 0) return -1;
  const size_t digits = mark + kSiblingMark.size();
  size_t end = name.find('.', digits);
  if (end == std::string::npos) {
    end = name.size();
  } else if (end + 1 == name.size() || name.find_first_not_of("0123456789", end + 1) != std::string::npos) {
    return -1;
  }
  if (end == digits || end > digits + 18) return -1;
  int64_t id = 0;
  for (size_t i = digits; i < end; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    id = id * 10 + (name[i] - '0');
  }
  return id;
}

}  // namespace

// A file nobody holds the host's lock (flock) on has no maker left: it goes,
// that very entry and only while still nobody holds it. Where the host
// cannot tell (a file system without such locks), the process number in the
// name is asked, as sound as it is among this machine's processes: one of a
// run that is still going is its own business, and one at this process's own
// number that this run did not make was left by an earlier run under the
// same number, or planted there. Whatever is no regular file has no maker
// among the kit's runs and goes, never opened.
void ReplaceFiles::SweepLeftovers(DosFiles& files, const std::string& dir,
                                  const std::function<bool(const std::string&)>& ours) {
  std::vector<std::string> names;
  if (files.host().ListDir(dir, &names) == 0) SweepLeftovers(files, dir, names, ours);
}

void ReplaceFiles::SweepLeftovers(DosFiles& files, const std::string& dir, const std::vector<std::string>& names,
                                  const std::function<bool(const std::string&)>& ours) {
  HostFs& fs = files.host();
  HostProcess& process = files.process();
  for (const std::string& name : names) {
    const int64_t owner = SiblingOwner(name);
    if (owner < 0) continue;
    const std::string host = HostJoin(dir, name);
    if (ours && ours(host)) continue;
    HostLockProbe probe;
    if (fs.ProbeLock(host, &probe) != 0) continue;  // gone, or replaced meanwhile
    bool unheld = true;
    if (probe.entry.is_regular()) {
      if (probe.held == EWOULDBLOCK || probe.held == EACCES || probe.held == EPERM) continue;
      if (probe.held != 0) {
        unheld = false;
        const bool mine = owner == process.ProcessId();
        if (mine ? !ours : process.ProcessAlive(owner)) continue;
      }
    } else {
      unheld = false;
    }
    (void)fs.RemoveLock(host, probe.entry, unheld);  // what cannot go stays; the create tells
  }
}

// Names of their own that another program holds (a process of this number
// in another container) are passed over: the next number is tried.
DosError ReplaceFiles::CreateSibling(const DosName& target, const DosName& access_of, SiblingFile* out) {
  HostFs& fs = files_.host();
  HostProcess& process = files_.process();
  DosFiles::Resolved r;
  if (DosError err = files_.Resolve(target, &r); err != DosError::kOk) return err;
  DosFiles::Resolved like = r;
  if (access_of.text() != target.text()) {
    if (DosError err = files_.Resolve(access_of, &like); err != DosError::kOk) return err;
  }
  SweepLeftovers(files_, r.parent, [this](const std::string& host) { return unfinished_.contains(host); });
  // A name of its own for every new file, also for two of one batch whose
  // targets share a directory and a stem, or for one target twice.
  const std::string base = r.host.substr(r.host.find_last_of('/') + 1);
  constexpr int kTries = 8;
  for (int tries = 1;; ++tries) {
    const std::string host = HostJoin(r.parent, base + std::string(kSiblingMark) + std::to_string(process.ProcessId()) +
                                                    "." + std::to_string(++siblings_made_));
    int handle = -1;
    if (int err = fs.Open(host, HostOpen::kCreateOwned, &handle); err != 0) {
      if (err == EEXIST && tries < kTries) continue;
      return err == EEXIST ? DosError::kAccessDenied : DosErrorFromErrno(err, IoKind::kOther);
    }
    // The host's lock tells other runs' sweeps that the file is being
    // made. In the moment before it is taken, a sweep may have taken the
    // file for a leftover: then it is made again under the next name.
    Unfinished made;
    const int hold = fs.HoldLock(host, &made.keep);
    HostStat kept;
    (void)fs.Fstat(handle, &made.made);
    const bool swept = hold == EWOULDBLOCK || hold == ENOENT ||
                       (hold == 0 && (fs.Fstat(made.keep, &kept) != 0 || !kept.SameFile(made.made)));
    if (swept) {
      if (made.keep >= 0) (void)fs.Close(made.keep);
      fs.UnmarkForExit(host);
      (void)fs.Close(handle);
      if (tries < kTries) continue;
      return DosError::kAccessDenied;
    }
    if (hold != 0) made.keep = -1;  // no such locks here: the process number tells
    unfinished_[host] = made;
    out->handle = handle;
    out->host = host;
    break;
  }
  // Before a byte is written, so that none is ever more open than it will
  // be. A file where none stood is the board's: its directory's owner and
  // group, also when root runs the program.
  const std::string& access = like.exists && like.st.is_regular() ? like.host : r.parent;
  if (int err = fs.CopyAccess(access, out->handle); err != 0) return DosErrorFromErrno(err, IoKind::kOther);
  return DosError::kOk;
}

DosError ReplaceFiles::MayCreateSibling(const DosName& target) {
  DosFiles::Resolved r;
  if (DosError err = files_.Resolve(target, &r); err != DosError::kOk) return err;
  return DosErrorFromErrno(files_.host().MayWrite(r.parent), IoKind::kOther);
}

void ReplaceFiles::Finished(const std::string& host) {
  auto it = unfinished_.find(host);
  if (it == unfinished_.end()) return;
  if (it->second.keep >= 0) (void)files_.host().Close(it->second.keep);
  unfinished_.erase(it);
}

// rename(2) over the old file: there is no moment at which the name holds
// nothing, unlike a delete followed by a rename. A link at the target's
// name is replaced itself; what it pointed to is left alone.
DosError ReplaceFiles::ReplaceWithSibling(const SiblingFile& sibling, const DosName& target,
                                          const FileVersion& expected) {
  HostFs& fs = files_.host();
  DosFiles::Resolved dst;
  if (DosError err = files_.Resolve(target, &dst); err != DosError::kOk) return err;
  if (dst.entry && dst.entry_st.is_dir()) return DosError::kAccessDenied;
  if (dst.exists && (dst.st.is_dir() || !dst.st.owner_writable)) return DosError::kAccessDenied;
  if (!((dst.exists ? FileVersion::Of(dst.st) : FileVersion{}) == expected)) return DosError::kFileChanged;
  if (int err = fs.Rename(sibling.host, dst.host); err != 0) return DosErrorFromErrno(err, IoKind::kOther);
  Finished(sibling.host);
  fs.UnmarkForExit(sibling.host);
  return DosError::kOk;
}

DosError ReplaceFiles::RemoveSibling(const SiblingFile& sibling) {
  HostFs& fs = files_.host();
  const int err = fs.Unlink(sibling.host);
  Finished(sibling.host);
  fs.UnmarkForExit(sibling.host);
  return DosErrorFromErrno(err, IoKind::kOther);
}

void ReplaceFiles::RemoveUnfinished() {
  for (const auto& [host, made] : unfinished_) RemoveOwn(files_.host(), host, made.made, made.keep);
  unfinished_.clear();
}

// Only what still is the file this run made goes; the hold goes after it.
void ReplaceFiles::RemoveOwn(HostFs& fs, const std::string& host, const HostStat& made, int fd) {
  HostStat now;
  if (fs.Lstat(host, &now) == 0 && now.SameFile(made)) (void)fs.Unlink(host);
  fs.UnmarkForExit(host);
  if (fd >= 0) (void)fs.Close(fd);
}

}  // namespace platform
