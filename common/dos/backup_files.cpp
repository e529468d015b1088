#include "dos/backup_files.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "dos/replace_files.h"

namespace platform {
namespace {

// The refusals of a second name that a copy answers: the backup on another
// file system, a file system without hard links (or one that allows this
// user none of this file), a file with as many links as it may have.
bool NoSecondNameThere(int err) {
  return err == EXDEV || err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK;
}

// The number of a run's directory, or 0 for any other name.
int RunNumber(const std::string& name) {
  if (name.empty() || name.size() > 9 || name.front() == '0') return 0;
  if (name.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(name);
}

constexpr size_t kCopyBlock = 256 * 1024;

}  // namespace

BackupFiles::BackupFiles(DosFiles& files, DosName dir, std::string script_name, std::string script)
    : files_(files), dir_(std::move(dir)), script_name_(std::move(script_name)), script_(std::move(script)) {}

std::string BackupFiles::OwnName(const std::string& name) {
  return name + ".$$$" + std::to_string(files_.process().ProcessId()) + "." + std::to_string(++own_names_);
}

std::string BackupFiles::Below(const std::vector<std::string>& parts, const std::string& name) const {
  std::string below = std::to_string(run_);
  for (const std::string& part : parts) below += "\\" + part;
  return below + "\\" + name;
}

void BackupFiles::Touched(const Dir& dir) {
  const auto same = [&dir](const Dir& d) { return d.dir->fd() == dir.dir->fd(); };
  if (std::none_of(touched_.begin(), touched_.end(), same)) touched_.push_back(dir);
}

// The drive's letter, then the directories of the path as the walk to the
// name found them on the host (the part of its host path below the drive's
// own directory).
DosError BackupFiles::MirrorParts(const DosName& name, const DosFiles::Resolved& r, std::vector<std::string>* parts) {
  const std::string key = files_.DosKey(name);
  if (key.size() < 2 || key[1] != ':' || key[0] < 'A' || key[0] > 'Z') return DosError::kPathNotFound;
  const std::string& root = files_.drives().Root(key[0] - 'A');
  if (root.empty() || r.parent.compare(0, root.size(), root) != 0) return DosError::kPathNotFound;
  parts->assign(1, std::string(1, key[0]));
  const std::string rest = r.parent.substr(root.size());
  for (size_t at = 0; at < rest.size();) {
    const size_t slash = std::min(rest.find('/', at), rest.size());
    if (slash > at) parts->push_back(rest.substr(at, slash - at));
    at = slash + 1;
  }
  return DosError::kOk;
}

// The backup directory is made through the file services, which push its
// entry to the disk at once; the run's directory takes the next number
// after the highest one there, so that the runs keep their order. What a
// run killed while it wrote its first file left in its directory goes.
DosError BackupFiles::MakeRun(KeepFailure* why) {
  HostFs& fs = files_.host();
  DosFiles::Resolved top;
  DosError err = files_.Resolve(dir_, &top);
  if (err == DosError::kOk && !top.exists) {
    err = files_.MakeDir(dir_);
    if (err == DosError::kOk) err = files_.Resolve(dir_, &top);
  }
  if (err == DosError::kOk && (!top.exists || !top.st.is_dir() || top.name.empty())) err = DosError::kAccessDenied;
  int fd = -1;
  if (err == DosError::kOk)
    err = DosErrorFromErrno(fs.OpenDir(top.dir->fd(), top.name, top.follow, &fd), IoKind::kOther);
  if (err != DosError::kOk) {
    *why = KeepFailure{KeepFailure::kBackupDir, top.host, 0, 0};
    return err;
  }
  const Dir backup{std::make_shared<HostDir>(fs, fd), top.host};
  std::vector<std::string> names;
  int n = 1;
  if (fs.ListDir(fd, &names) == 0) {
    for (const std::string& name : names) {
      if (RunNumber(name) == 0) continue;
      n = std::max(n, RunNumber(name) + 1);
      DosFiles::Resolved earlier;
      int run_fd = -1;
      if (fs.OpenDir(fd, name, false, &run_fd) != 0) continue;
      earlier.dir = std::make_shared<HostDir>(fs, run_fd);
      earlier.parent = HostJoin(top.host, name);
      ReplaceFiles::SweepLeftovers(files_, earlier, {});
    }
  }
  int sub = -1;
  for (int tries = 0;; ++tries, ++n) {
    const int made = fs.Mkdir(fd, std::to_string(n), &sub);
    if (made == 0) break;
    if (made != EEXIST || tries == 100) {
      *why = KeepFailure{KeepFailure::kDirectory, HostJoin(top.host, std::to_string(n)), made, 0};
      return DosErrorFromErrno(made, IoKind::kOther);
    }
  }
  run_ = n;
  run_host_ = HostJoin(top.host, std::to_string(n));
  run_dir_ = std::make_shared<HostDir>(fs, sub);
  if (DosError err = WriteScript(why); err != DosError::kOk) return err;
  // The run's directory and its first file are on the disk at once, as a
  // commit of their own, before any file to keep is looked at.
  for (const Dir& made : {Dir{run_dir_, run_host_}, backup}) {
    if (const int synced = fs.Sync(made.dir->fd()); synced != 0) {
      *why = KeepFailure{KeepFailure::kDisk, made.host, synced, 0};
      return DosErrorFromErrno(synced, IoKind::kWrite);
    }
  }
  return DosError::kOk;
}

// Written whole under a name of its own and renamed into its name, so that
// a run's directory holds the whole file or none.
DosError BackupFiles::WriteScript(KeepFailure* why) {
  HostFs& fs = files_.host();
  const int dir = run_dir_->fd();
  const std::string own = OwnName(script_name_);
  int fd = -1;
  HostStat made;
  int err = fs.Open(dir, own, HostOpen::kCreateOwned, false, &fd);
  if (err == 0) {
    (void)fs.Fstat(fd, &made);
    err = fs.CopyAccess(dir, fd);
  }
  size_t put = 0;
  if (err == 0) err = fs.Write(fd, script_.data(), script_.size(), &put);
  if (err == 0) err = fs.Sync(fd);
  if (fd >= 0 && fs.Close(fd) != 0 && err == 0) err = EIO;
  if (err == 0) err = fs.Rename(dir, own, dir, script_name_, false);
  if (fd >= 0 && err != 0) ReplaceFiles::RemoveOwn(fs, dir, own, made, -1);
  if (fd >= 0 && err == 0) fs.UnmarkForExit(own, made);
  if (err != 0) {
    *why = KeepFailure{KeepFailure::kScript, HostJoin(run_host_, script_name_), err, 0};
    return DosErrorFromErrno(err, IoKind::kWrite);
  }
  return DosError::kOk;
}

DosError BackupFiles::MirrorDir(const std::vector<std::string>& parts, Dir* out, KeepFailure* why) {
  HostFs& fs = files_.host();
  Dir cur{run_dir_, run_host_};
  std::string key;
  for (const std::string& part : parts) {
    key += "/" + part;
    if (auto it = made_.find(key); it != made_.end()) {
      cur = it->second;
      continue;
    }
    int sub = -1;
    int err = fs.Mkdir(cur.dir->fd(), part, &sub);
    if (err == 0) Touched(cur);
    if (err == EEXIST) err = fs.OpenDir(cur.dir->fd(), part, false, &sub);
    if (err != 0) {
      *why = KeepFailure{KeepFailure::kDirectory, HostJoin(cur.host, part), err, 0};
      return DosErrorFromErrno(err, IoKind::kOther);
    }
    cur = made_[key] = Dir{std::make_shared<HostDir>(fs, sub), HostJoin(cur.host, part)};
  }
  *out = cur;
  return DosError::kOk;
}

// The second name is given to the entry the look found; what stands at the
// backup's name afterwards must be that very entry, of the version the
// caller read: an entry put at the board's name in the moment between is
// not kept for it.
DosError BackupFiles::Keep(const DosName& name, const FileVersion& version, KeptEntry* out, KeepFailure* why) {
  HostFs& fs = files_.host();
  *why = KeepFailure{};
  DosFiles::Resolved r;
  if (DosError err = files_.Resolve(name, &r); err != DosError::kOk) {
    why->step = KeepFailure::kName;
    return err;
  }
  why->host = r.host;
  why->step = KeepFailure::kName;
  if (!r.entry || r.name.empty()) return DosError::kFileNotFound;
  if (!r.exists || !(FileVersion::Of(r.st) == version)) return DosError::kFileChanged;
  std::vector<std::string> parts;
  if (DosError err = MirrorParts(name, r, &parts); err != DosError::kOk) return err;
  if (run_ == 0) {
    if (DosError err = MakeRun(why); err != DosError::kOk) return err;
  }
  Dir at;
  if (DosError err = MirrorDir(parts, &at, why); err != DosError::kOk) return err;
  *out = KeptEntry{HostJoin(at.host, r.name), Below(parts, r.name), false, run_host_};
  const int linked = fs.Link(r.dir->fd(), r.name, at.dir->fd(), r.name);
  HostStat kept;
  if (linked == 0 || linked == EEXIST) {
    const bool there = fs.StatAt(at.dir->fd(), r.name, false, &kept) == 0;
    const bool same =
        there && kept.SameFile(r.entry_st) && (r.entry_st.kind == HostKind::kLink || FileVersion::Of(kept) == version);
    if (linked == 0) Touched(at);
    if (same) return DosError::kOk;
    if (linked == EEXIST) {
      *why = KeepFailure{KeepFailure::kName, out->host, EEXIST, 0};
      return DosError::kFileExists;
    }
    if (there) (void)fs.UnlinkSeen(at.dir->fd(), r.name, kept);
    *why = KeepFailure{KeepFailure::kName, r.host, 0, 0};
    return DosError::kFileChanged;
  }
  if (!NoSecondNameThere(linked)) {
    *why = KeepFailure{KeepFailure::kName, out->host, linked, 0};
    return DosErrorFromErrno(linked, IoKind::kOther);
  }
  out->copy = true;
  why->link_err = linked;
  return Copy(r, version, at, why);
}

// Read through the entry as the program reads the file (a link the walk
// may follow is followed), with the access of the very handle it is read
// through, as a rewrite's new file takes it.
DosError BackupFiles::Copy(const DosFiles::Resolved& r, const FileVersion& version, const Dir& at, KeepFailure* why) {
  HostFs& fs = files_.host();
  const int link_err = why->link_err;
  const std::string host = HostJoin(at.host, r.name);
  const auto failed = [&](int err, IoKind kind) {
    *why = KeepFailure{KeepFailure::kCopy, host, err, link_err};
    return DosErrorFromErrno(err, kind);
  };
  int src = -1;
  if (int err = fs.Open(r.dir->fd(), r.name, HostOpen::kRead, r.follow, &src); err != 0) {
    return failed(err, IoKind::kRead);
  }
  HostStat read;
  if (fs.Fstat(src, &read) != 0 || !(FileVersion::Of(read) == version)) {
    (void)fs.Close(src);
    *why = KeepFailure{KeepFailure::kName, r.host, 0, link_err};
    return DosError::kFileChanged;
  }
  std::string own;
  int dst = -1;
  int err = EEXIST;
  for (int tries = 0; err == EEXIST && tries < 8; ++tries) {
    own = OwnName(r.name);
    err = fs.Open(at.dir->fd(), own, HostOpen::kCreateOwned, false, &dst);
  }
  if (err != 0) {
    (void)fs.Close(src);
    return failed(err, IoKind::kWrite);
  }
  HostStat made;
  (void)fs.Fstat(dst, &made);
  IoKind kind = IoKind::kOther;
  err = fs.CopyAccess(src, dst);
  std::vector<char> block(kCopyBlock);
  while (err == 0) {
    size_t got = 0;
    if ((err = fs.Read(src, block.data(), block.size(), &got)) != 0) {
      kind = IoKind::kRead;
      break;
    }
    if (got == 0) break;
    size_t put = 0;
    if ((err = fs.Write(dst, block.data(), got, &put)) != 0) kind = IoKind::kWrite;
  }
  if (err == 0 && (err = fs.Sync(dst)) != 0) kind = IoKind::kWrite;
  if (fs.Close(dst) != 0 && err == 0) {
    err = EIO;
    kind = IoKind::kWrite;
  }
  // A file written while it was copied is not kept as a mix of the two.
  HostStat after;
  const bool changed = err == 0 && (fs.Fstat(src, &after) != 0 || !after.SameVersion(read));
  (void)fs.Close(src);
  if (err == 0 && !changed) err = fs.Rename(at.dir->fd(), own, at.dir->fd(), r.name, false);
  if (err != 0 || changed) {
    ReplaceFiles::RemoveOwn(fs, at.dir->fd(), own, made, -1);
    if (!changed) return failed(err, kind);
    *why = KeepFailure{KeepFailure::kName, r.host, 0, link_err};
    return DosError::kFileChanged;
  }
  fs.UnmarkForExit(own, made);
  Touched(at);
  return DosError::kOk;
}

// The backup directory and the run's are looked at once, as the first
// Keep would meet them: where the backup directory is missing, the
// program's directory must take it; where it stands, it must take the
// run's. A copy is foreseen where the file lies on another device than
// the run's directory would.
DosError BackupFiles::WouldKeep(const DosName& name, KeptEntry* out, KeepFailure* why) {
  HostFs& fs = files_.host();
  *why = KeepFailure{};
  DosFiles::Resolved r;
  if (DosError err = files_.Resolve(name, &r); err != DosError::kOk) {
    why->step = KeepFailure::kName;
    return err;
  }
  if (!r.entry || r.name.empty()) {
    *why = KeepFailure{KeepFailure::kName, r.host, ENOENT, 0};
    return DosError::kFileNotFound;
  }
  std::vector<std::string> parts;
  if (DosError err = MirrorParts(name, r, &parts); err != DosError::kOk) return err;
  if (!looked_) {
    looked_ = true;
    DosFiles::Resolved top;
    refusal_ = files_.Resolve(dir_, &top);
    refused_ = KeepFailure{KeepFailure::kBackupDir, top.host, 0, 0};
    int n = 1;
    HostStat st;
    if (refusal_ != DosError::kOk) {
      // refused as the making would be
    } else if (!top.exists) {
      const int may = top.entry ? EACCES : fs.MayWrite(top.dir->fd(), ".");
      refusal_ = DosErrorFromErrno(may, IoKind::kOther);
      refused_.err = may;
      if (fs.Fstat(top.dir->fd(), &st) == 0) device_ = st.device;
    } else if (!top.st.is_dir() || top.name.empty()) {
      refusal_ = DosError::kAccessDenied;
      refused_.err = ENOTDIR;
    } else {
      int fd = -1;
      refusal_ = DosErrorFromErrno(fs.OpenDir(top.dir->fd(), top.name, top.follow, &fd), IoKind::kOther);
      if (refusal_ == DosError::kOk) {
        std::vector<std::string> names;
        if (fs.ListDir(fd, &names) == 0) {
          for (const std::string& entry : names) n = std::max(n, RunNumber(entry) + 1);
        }
        if (const int may = fs.MayWrite(fd, "."); may != 0) {
          refusal_ = DosErrorFromErrno(may, IoKind::kOther);
          refused_ = KeepFailure{KeepFailure::kDirectory, HostJoin(top.host, std::to_string(n)), may, 0};
        }
        if (fs.Fstat(fd, &st) == 0) device_ = st.device;
        (void)fs.Close(fd);
      }
    }
    run_ = n;
    run_host_ = HostJoin(top.host, std::to_string(n));
  }
  if (refusal_ != DosError::kOk) {
    *why = refused_;
    return refusal_;
  }
  std::string host = run_host_;
  for (const std::string& part : parts) host = HostJoin(host, part);
  *out = KeptEntry{HostJoin(host, r.name), Below(parts, r.name), r.entry_st.device != device_, run_host_};
  return DosError::kOk;
}

DosError BackupFiles::MakeDurable(KeepFailure* why) {
  HostFs& fs = files_.host();
  for (const Dir& d : touched_) {
    if (const int err = fs.Sync(d.dir->fd()); err != 0) {
      *why = KeepFailure{KeepFailure::kDisk, d.host, err, 0};
      return DosErrorFromErrno(err, IoKind::kWrite);
    }
  }
  touched_.clear();
  return DosError::kOk;
}

}  // namespace platform
