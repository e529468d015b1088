#include "dos/dos_files.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "dos/cp437.h"

namespace platform {
namespace {

// DOS refuses to delete a directory or a read-only file.
bool DeleteRefused(const HostStat& entry) { return entry.is_dir() || (entry.is_regular() && !entry.owner_writable); }

// A directory unchanged since `kept` was read: the same directory, and
// its times as they were (every entry made, renamed or removed in it sets
// them).
bool Unchanged(const HostStat& kept, const HostStat& now) {
  return kept.SameEntry(now) && kept.mtime_ns == now.mtime_ns && kept.size == now.size;
}

// A listing is kept only when the directory's last change lies this far
// before the moment it was read, so that a later change cannot carry the
// same time (file systems stamp changes with a clock of ticks).
constexpr int64_t kSettledNs = 10 * 1000 * 1000;

}  // namespace

std::string FoldDosName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string HostJoin(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string HostParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : slash == 0 ? "/" : path.substr(0, slash);
}

DosHandle& DosHandle::operator=(DosHandle&& other) noexcept {
  if (this != &other) {
    Drop();
    files_ = other.files_;
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DosError DosHandle::Close() {
  if (fd_ < 0) return DosError::kFileNotOpen;
  return files_->Close(std::exchange(fd_, -1));
}

void DosHandle::Drop() {
  if (fd_ >= 0) (void)files_->Close(std::exchange(fd_, -1));
}

DosFiles::DosFiles(HostFs& fs, HostProcess& process, DriveMap drives, DosPath cwd)
    : fs_(fs), process_(process), drives_(std::move(drives)), cwd_(std::move(cwd)) {}

HostDirRef DosFiles::DriveDir(int drive) {
  if (auto it = drive_dirs_.find(drive); it != drive_dirs_.end()) return it->second;
  const std::string& root = drives_.Root(drive);
  int fd = -1;
  if (root.empty() || fs_.OpenRoot(root, &fd) != 0) return nullptr;
  auto dir = std::make_shared<HostDir>(fs_, fd);
  drive_dirs_[drive] = dir;
  return dir;
}

bool DosFiles::MayFollow(const HostStat& link) {
  const uint32_t user = process_.EffectiveUser();
  return user != 0 || link.owner == 0;
}

DosError DosFiles::RefuseLink(const std::string& dos_path, const std::string& host, const HostStat& link) {
  note_ = Cp437ToUtf8(dos_path).value_or(dos_path) + " (" + host + ") is a symbolic link of the user " +
          process_.UserName(link.owner) +
          ", and a program run by root follows no link of another user: it could lead anywhere on the "
          "machine. Replace the link by the file or directory it stands for, or run the program as that user.";
  return DosError::kForeignLink;
}

// Listing a directory costs far more than looking at its times, and the
// program directory with 256 game directories in it is looked through for
// every name: a listing is kept while the directory stays as it was. `st`
// is what the directory is now. With `fresh` it is read again whatever was
// kept; `*kept` tells whether the answer is one kept from before.
const DosFiles::Listing* DosFiles::ListingOf(const std::string& path, int dir, const HostStat& st, bool fresh,
                                             bool* kept, std::vector<std::string>* read) {
  *kept = false;
  const int64_t now = fs_.FilesNow();
  auto before = listings_.find(path);
  if (!fresh && before != listings_.end() && Unchanged(before->second.dir, st)) {
    *kept = true;
    return &before->second;
  }
  std::vector<std::string> names;
  if (fs_.ListDir(dir, &names) != 0) {
    if (before != listings_.end()) listings_.erase(before);
    return nullptr;
  }
  Listing& listing = listings_[path];
  listing.dir = st;
  listing.by_dos_name.clear();
  std::sort(names.begin(), names.end());
  for (const std::string& host_name : names) {
    // A host name with no code page 437 form is no name DOS can see.
    if (auto dos_name = Utf8ToCp437(host_name)) listing.by_dos_name[FoldDosName(*dos_name)].push_back(host_name);
  }
  if (read != nullptr) *read = std::move(names);
  // Read too soon after a change, it is used once and read again next time.
  if (now - st.mtime_ns < kSettledNs || now - st.ctime_ns < kSettledNs) listing.dir = HostStat{};
  return &listing;
}

size_t DosFiles::EntriesAnswering(const Resolved& r, std::vector<std::string>* names) {
  const auto dos_name = Utf8ToCp437(r.name);
  HostStat st;
  if (!dos_name || r.dir == nullptr || fs_.Fstat(r.dir->fd(), &st) != 0) return 0;
  bool kept = false;
  const Listing* listing = ListingOf(r.parent, r.dir->fd(), st, true, &kept, names);
  if (listing == nullptr) return 0;
  auto it = listing->by_dos_name.find(FoldDosName(*dos_name));
  return it == listing->by_dos_name.end() ? 0 : it->second.size();
}

// Each component is looked up by its DOS name among the directory's
// entries: the one entry that answers to it, whatever its case, or none. A
// missing last component gets the name DOS would store for it, its letters
// in capitals, so that whatever the kit makes where nothing stood
// (a lock file, a first news file, a game's directory) is found by a DOS
// emulator that listed the directory before. The last component is seen as
// the entry itself: a link there is found even when it leads nowhere. A
// directory that may be searched but not read is searched by the spelling
// asked for and the capitals only.
//
// Each directory of the path is opened from the one before it, starting at
// the drive's own, and never through a link but where one may be followed
// (MayFollow): the answer holds the directory that holds the name, as it
// was opened, and every call here acts on the name in it. A link found on
// the way that a program run by root may not follow is refused, and its
// note names it and its owner.
//
// A kept listing answers only where the directory itself agrees with it:
// the one entry it names for the DOS name is there. That it has no such
// entry, or two, is heard only from a listing read now: a directory's
// times may tick in whole seconds (ext2, FAT, a server's clock), so two
// changes within one second leave them as they were, and a name that is
// missing or a twin that is not can never be taken from a listing read
// before. What the program then creates, or says is not there, rests on a
// fresh look.
DosError DosFiles::Resolve(const DosName& name, Resolved* out) {
  if (!name.fits()) return DosError::kPathNotFound;
  auto path = ParseDosPath(name.text(), cwd_);
  if (!path) return DosError::kPathNotFound;
  HostDirRef cur = DriveDir(path->drive);
  HostStat st;
  if (cur == nullptr || fs_.Fstat(cur->fd(), &st) != 0 || !st.is_dir()) return DosError::kPathNotFound;
  *out = Resolved{};
  std::string cur_host = drives_.Root(path->drive);
  out->parent = cur_host;
  out->host = cur_host;
  out->dir = cur;
  out->entry = out->exists = true;
  out->entry_st = out->st = st;
  HostStat cur_st = st;
  for (size_t i = 0; i < path->parts.size(); ++i) {
    const bool last = i + 1 == path->parts.size();
    auto host_name = Cp437ToUtf8(path->parts[i]);
    // The name DOS itself stores for an entry it makes: its letters a to z
    // in capitals ("3RDPARTY.DAX"). A DOS emulator finds an entry made
    // outside it under that name whatever the age of its listing of the
    // directory, and under no other.
    const auto dos_spelling = Cp437ToUtf8(FoldDosName(path->parts[i]));
    if (!host_name || !dos_spelling) return DosError::kPathNotFound;
    const DosPath here{path->drive, {path->parts.begin(), path->parts.begin() + static_cast<ptrdiff_t>(i) + 1}};
    std::string candidate;
    HostStat lst, sub_st;
    HostDirRef sub;
    int found = ENOENT;
    for (bool fresh : {false, true}) {
      bool kept = false;
      const Listing* listing = ListingOf(cur_host, cur->fd(), cur_st, fresh, &kept);
      const std::vector<std::string>* entries = nullptr;
      if (listing != nullptr) {
        auto it = listing->by_dos_name.find(FoldDosName(path->parts[i]));
        if (it != listing->by_dos_name.end()) entries = &it->second;
      }
      if (kept && (entries == nullptr || entries->size() > 1)) continue;  // heard only from a fresh look
      if (entries != nullptr && entries->size() > 1) {
        const std::string dos_path = DosPathText(here);
        note_ = Cp437ToUtf8(dos_path).value_or(dos_path) + ": " + std::to_string(entries->size()) + " entries of " +
                cur_host + " answer to this DOS name:";
        for (const std::string& entry : *entries) note_ += " \"" + entry + "\"";
        note_ += ". Rename or remove all but one of them, then run the program again.";
        return DosError::kNameTwins;
      }
      candidate = entries != nullptr ? entries->front() : *host_name;
      if (last) {
        found = fs_.StatAt(cur->fd(), candidate, false, &lst);
        // A directory that cannot be listed is searched by the spelling
        // asked for, and by the one the kit gives what it makes there.
        if (found != 0 && listing == nullptr && *dos_spelling != candidate &&
            fs_.StatAt(cur->fd(), *dos_spelling, false, &lst) == 0) {
          candidate = *dos_spelling;
          found = 0;
        }
      } else {
        // A directory on the way: the entry itself is looked at, never
        // through a link. A directory kept open from an earlier walk is
        // taken again while it still is the very directory at the name;
        // any other is opened now, never through a link. A link there is
        // followed only where it may be.
        found = fs_.StatAt(cur->fd(), candidate, false, &lst);
        const std::string at = HostJoin(cur_host, candidate);
        auto open = open_dirs_.find(at);
        if (found == 0 && lst.is_dir() && open != open_dirs_.end() && open->second.st.SameFile(lst)) {
          sub = open->second.dir;
          sub_st = lst;
        } else if (found == 0 && (lst.is_dir() || lst.kind == HostKind::kLink)) {
          const bool link = lst.kind == HostKind::kLink;
          if (link && !MayFollow(lst)) return RefuseLink(DosPathText(here), at, lst);
          int fd = -1;
          found = fs_.OpenDir(cur->fd(), candidate, link, &fd);
          if (found == 0) {
            sub = std::make_shared<HostDir>(fs_, fd);
            if (fs_.Fstat(fd, &sub_st) != 0) sub = nullptr;
          }
          if (sub != nullptr && !link) {
            if (open_dirs_.size() >= kOpenDirs) open_dirs_.clear();
            open_dirs_[at] = OpenDirectory{sub, sub_st};
          }
          if (found == ENOTDIR || found == ELOOP) found = 0;  // there, but no directory: the path is not found
        }
      }
      if (!kept || found == 0) break;  // a kept entry that has gone: look again
    }
    out->parent = cur_host;
    out->dir = cur;
    out->name = candidate;
    const std::string host = HostJoin(cur_host, candidate);
    if (found != 0) {
      if (!last) return DosError::kPathNotFound;
      out->name = *dos_spelling;
      out->host = HostJoin(cur_host, *dos_spelling);
      out->follow = false;
      out->entry = out->exists = false;
      out->entry_st = out->st = HostStat{};
      return DosError::kOk;
    }
    if (!last) {
      if (sub == nullptr) return DosError::kPathNotFound;
      cur_st = sub_st;
      cur = std::move(sub);
      cur_host = host;
      continue;
    }
    out->host = host;
    out->entry = true;
    out->entry_st = out->st = lst;
    out->follow = lst.kind == HostKind::kLink;
    if (out->follow && !MayFollow(lst)) return RefuseLink(DosPathText(here), host, lst);
    out->exists = !out->follow || fs_.StatAt(cur->fd(), candidate, true, &out->st) == 0;
    if (!out->exists) out->st = HostStat{};
  }
  // "C:\LORD\" names a directory; as a file it is not there.
  if (path->trailing_slash && !path->parts.empty() && !out->st.is_dir()) return DosError::kPathNotFound;
  return DosError::kOk;
}

DosError DosFiles::GetAttributes(const DosName& name, DosFileInfo* info) {
  Resolved r;
  if (DosError err = Resolve(name, &r); err != DosError::kOk) return err;
  if (!r.exists) return DosError::kFileNotFound;
  info->is_dir = r.st.is_dir();
  info->read_only = !r.st.owner_writable;
  info->size = r.st.size;
  return DosError::kOk;
}

DosError DosFiles::VersionOf(const DosName& name, FileVersion* version) {
  Resolved r;
  if (DosError err = Resolve(name, &r); err != DosError::kOk) return err;
  *version = r.exists ? FileVersion::Of(r.st) : FileVersion{};
  return DosError::kOk;
}

// The read-only rule is checked here, not left to the host: a program run
// by root may write any file, but DOS refuses to write a read-only one.
DosError DosFiles::Open(const DosName& name, DosOpen mode, int* handle) {
  Resolved r;
  if (DosError err = Resolve(name, &r); err != DosError::kOk) return err;
  HostOpen how = HostOpen::kRead;
  switch (mode) {
    case DosOpen::kRead:
    case DosOpen::kReadWrite:
      if (!r.exists) return DosError::kFileNotFound;
      if (!r.st.is_regular()) return DosError::kAccessDenied;
      if (mode == DosOpen::kReadWrite) {
        if (!r.st.owner_writable) return DosError::kAccessDenied;
        how = HostOpen::kReadWrite;
      }
      break;
    case DosOpen::kCreateNew:
      if (r.entry) return DosError::kFileExists;
      how = HostOpen::kCreateExclusive;
      break;
  }
  if (r.name.empty()) return DosError::kAccessDenied;  // a drive's own directory
  int err = fs_.Open(r.dir->fd(), r.name, how, r.follow, handle);
  if (err == EEXIST && mode == DosOpen::kCreateNew) return DosError::kFileExists;
  return DosErrorFromErrno(err, IoKind::kOther);
}

DosError DosFiles::Open(const DosName& name, DosOpen mode, DosHandle* handle) {
  int fd = -1;
  const DosError err = Open(name, mode, &fd);
  *handle = err == DosError::kOk ? DosHandle(*this, fd) : DosHandle();
  return err;
}

DosError DosFiles::Read(int handle, void* buf, size_t n, size_t* got) {
  *got = 0;
  return DosErrorFromErrno(fs_.Read(handle, buf, n, got), IoKind::kRead);
}

DosError DosFiles::Write(int handle, const void* buf, size_t n) {
  size_t put = 0;
  int err = fs_.Write(handle, buf, n, &put);
  if (err != 0) return DosErrorFromErrno(err, IoKind::kWrite);
  return put < n ? DosError::kDiskWriteError : DosError::kOk;
}

DosError DosFiles::Seek(int handle, uint64_t pos) { return DosErrorFromErrno(fs_.Seek(handle, pos), IoKind::kOther); }

DosError DosFiles::FileSize(int handle, uint64_t* size) {
  HostStat st;
  if (int err = fs_.Fstat(handle, &st); err != 0) return DosErrorFromErrno(err, IoKind::kOther);
  *size = st.size;
  return DosError::kOk;
}

DosError DosFiles::VersionOf(int handle, FileVersion* version) {
  HostStat st;
  if (int err = fs_.Fstat(handle, &st); err != 0) return DosErrorFromErrno(err, IoKind::kOther);
  *version = FileVersion::Of(st);
  return DosError::kOk;
}

void DosFiles::CommitEach(const std::vector<int>& handles, std::vector<DosError>* errs) {
  errs->clear();
  for (int handle : handles) errs->push_back(DosErrorFromErrno(fs_.Sync(handle), IoKind::kWrite));
}

DosError DosFiles::Close(int handle) { return DosErrorFromErrno(fs_.Close(handle), IoKind::kWrite); }

DosError DosFiles::Delete(const DosName& name) {
  Resolved r;
  if (DosError err = Resolve(name, &r); err != DosError::kOk) return err;
  if (!r.entry) return DosError::kFileNotFound;
  if (DeleteRefused(r.entry_st) || r.name.empty()) return DosError::kAccessDenied;
  return DosErrorFromErrno(fs_.Unlink(r.dir->fd(), r.name), IoKind::kOther);
}

// The file is held open across its delete, and given back without waiting
// for the disk: its blocks are freed when the handle goes, while the
// program goes on.
DosError DosFiles::DeleteIfUnchanged(const DosName& name, const FileVersion& version) {
  Resolved r;
  if (DosError err = Resolve(name, &r); err != DosError::kOk) return err;
  if (!r.entry) return DosError::kFileNotFound;
  if (DeleteRefused(r.entry_st) || r.name.empty()) return DosError::kAccessDenied;
  if (!r.exists || !(FileVersion::Of(r.st) == version)) return DosError::kFileChanged;
  const int dir = r.dir->fd();
  if (r.entry_st.kind == HostKind::kLink) return DosErrorFromErrno(fs_.Unlink(dir, r.name), IoKind::kOther);
  int fd = -1;
  if (int err = fs_.Open(dir, r.name, HostOpen::kRead, false, &fd); err != 0) {
    return DosErrorFromErrno(err, IoKind::kOther);
  }
  HostStat opened;
  int err = fs_.Fstat(fd, &opened);
  if (err == 0 && !(FileVersion::Of(opened) == version)) {
    (void)fs_.Close(fd);
    return DosError::kFileChanged;
  }
  if (err == 0) err = fs_.Unlink(dir, r.name);
  if (err != 0) {
    (void)fs_.Close(fd);
    return DosErrorFromErrno(err, IoKind::kOther);
  }
  fs_.CloseWhenIdle(fd);
  return DosError::kOk;
}

// The new directory's entry is pushed to the disk (fsync of its parent)
// at once: files written into it later must not be lost with it at a
// power failure.
DosError DosFiles::MakeDir(const DosName& name) {
  Resolved r;
  if (DosError err = Resolve(name, &r); err != DosError::kOk) return err;
  if (r.entry || r.name.empty()) return DosError::kAccessDenied;
  int made = -1;
  if (int err = fs_.Mkdir(r.dir->fd(), r.name, &made); err != 0) return DosErrorFromErrno(err, IoKind::kOther);
  (void)fs_.Close(made);
  return DosErrorFromErrno(fs_.Sync(r.dir->fd()), IoKind::kWrite);
}

DosError DosFiles::MayReplace(const DosName& name) {
  Resolved r;
  if (DosError err = Resolve(name, &r); err != DosError::kOk) return err;
  if (!r.exists || !r.st.is_regular()) return DosError::kOk;
  if (!r.st.owner_writable) return DosError::kAccessDenied;
  const int err = fs_.MayWrite(r.dir->fd(), r.name);
  return err == ENOENT ? DosError::kOk : DosErrorFromErrno(err, IoKind::kOther);
}

void DosFiles::SyncDirectories(const std::vector<HostDirRef>& dirs, std::vector<DosError>* errs) {
  errs->clear();
  for (const HostDirRef& dir : dirs) errs->push_back(DosErrorFromErrno(fs_.Sync(dir->fd()), IoKind::kWrite));
}

DosError DosFiles::SyncDirectoryOf(const DosName& name) {
  Resolved r;
  if (DosError err = Resolve(name, &r); err != DosError::kOk) return err;
  return DosErrorFromErrno(fs_.Sync(r.dir->fd()), IoKind::kWrite);
}

DosError DosFiles::HostDirectoryOf(const DosName& name, std::string* dir) {
  Resolved r;
  if (DosError err = Resolve(name, &r); err != DosError::kOk) return err;
  *dir = r.parent;
  return DosError::kOk;
}

DosError DosFiles::HostPath(const DosName& name, std::string* host) {
  Resolved r;
  if (DosError err = Resolve(name, &r); err != DosError::kOk) return err;
  *host = r.host;
  return DosError::kOk;
}

std::string DosFiles::DosKey(const DosName& name) const {
  auto path = name.fits() ? ParseDosPath(name.text(), cwd_) : std::nullopt;
  return path ? FoldDosName(DosPathText(*path)) : std::string();
}

DosFiles::Diagnosis DosFiles::Diagnose(const DosName& name) {
  Diagnosis d;
  if (!name.fits()) {
    d.kind = Diagnosis::kTooLong;
    return d;
  }
  auto path = ParseDosPath(name.text(), cwd_);
  if (!path) {
    d.kind = Diagnosis::kNotDos;
    return d;
  }
  d.drive = path->drive;
  if (drives_.Root(path->drive).empty()) {
    d.kind = Diagnosis::kNoDrive;
    return d;
  }
  const std::string saved_note = note_;  // a look-up here must not take the program's note
  Resolved r;
  const DosError err = Resolve(name, &r);
  note_ = saved_note;
  if (err == DosError::kNameTwins || err == DosError::kForeignLink) {
    d.kind = err == DosError::kNameTwins ? Diagnosis::kTwins : Diagnosis::kForeignLink;
    return d;
  }
  if (err == DosError::kPathNotFound) {
    // The first level of the path that is no directory; the rest of the
    // name is told under it.
    for (size_t i = 0; i < path->parts.size(); ++i) {
      const DosPath level{path->drive, {path->parts.begin(), path->parts.begin() + static_cast<ptrdiff_t>(i) + 1}};
      Resolved at;
      const DosError level_err = Resolve(DosPathText(level), &at);
      note_ = saved_note;
      if (level_err == DosError::kOk && at.exists && at.st.is_dir()) continue;
      d.kind = level_err == DosError::kNameTwins     ? Diagnosis::kTwins
               : level_err == DosError::kForeignLink ? Diagnosis::kForeignLink
                                                     : Diagnosis::kNoDirectory;
      d.missing = DosPathText(level);
      d.missing_host = level_err == DosError::kOk ? at.host : std::string();
      d.file_in_the_way = level_err == DosError::kOk && at.exists;
      d.host = d.missing_host;
      for (size_t j = i + 1; j < path->parts.size() && !d.host.empty(); ++j) {
        d.host = HostJoin(d.host, Cp437ToUtf8(path->parts[j]).value_or(path->parts[j]));
      }
      return d;
    }
    d.kind = Diagnosis::kNoDirectory;  // the drive's own directory has gone
    d.missing = DosPathText(DosPath{path->drive, {}});
    d.missing_host = drives_.Root(path->drive);
    return d;
  }
  d.host = r.host;
  d.dir_writable = fs_.MayWrite(r.dir->fd(), ".") == 0;
  if (!r.exists) return d;
  switch (r.st.kind) {
    case HostKind::kRegular:
      d.kind = Diagnosis::kFile;
      d.read_only = !r.st.owner_writable;
      d.user_may_not_write = !r.name.empty() && fs_.MayWrite(r.dir->fd(), r.name) != 0;
      break;
    case HostKind::kDirectory: d.kind = Diagnosis::kDirectory; break;
    case HostKind::kPipe: d.kind = Diagnosis::kPipe; break;
    case HostKind::kDevice: d.kind = Diagnosis::kDevice; break;
    default: d.kind = Diagnosis::kOther; break;
  }
  return d;
}

std::string DosFiles::TakeNote() { return std::exchange(note_, std::string()); }

}  // namespace platform
