#include "platform/dos_files.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/cp437.h"

namespace platform {
namespace {

std::string JoinHost(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// The part of a sibling's name that follows the target's stem.
constexpr std::string_view kSiblingMark = ".$$$";

// The stem of a host file name: all before its last dot, "3rdparty" of
// "3rdparty.dat"; the whole name when it has no extension.
std::string StemOf(const std::string& name) {
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The process number in a sibling's name, "3rdparty.$$$4711" for the stem
// "3rdparty"; -1 when `name` is no sibling of that stem.
int64_t SiblingOwner(const std::string& name, const std::string& stem) {
  const size_t head = stem.size() + kSiblingMark.size();
  if (name.size() <= head || name.size() > head + 18) return -1;
  if (!DosNamesEqual(std::string_view(name).substr(0, stem.size()), stem)) return -1;
  if (std::string_view(name).substr(stem.size(), kSiblingMark.size()) != kSiblingMark) return -1;
  int64_t id = 0;
  for (size_t i = head; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    id = id * 10 + (name[i] - '0');
  }
  return id;
}

// DOS refuses to delete a directory or a read-only file.
bool DeleteRefused(const HostStat& entry) {
  return entry.is_dir() || (entry.is_regular() && !entry.owner_writable);
}

// The DOS answer for each of several host results.
void ToDosErrors(const std::vector<int>& host_errs, IoKind kind, std::vector<DosError>* errs) {
  errs->clear();
  for (int err : host_errs) errs->push_back(DosErrorFromErrno(err, kind));
}

}  // namespace

DosFiles::DosFiles(HostFs& fs, DriveMap drives, DosPath cwd)
    : fs_(fs), drives_(std::move(drives)), cwd_(std::move(cwd)) {}

void DosFiles::Found(const std::string& host, const HostStat& lst, Resolved* out) {
  out->host = host;
  out->entry = true;
  out->entry_st = lst;
  out->st = lst;
  out->exists = lst.kind != HostKind::kLink || fs_.Stat(host, &out->st) == 0;
  if (!out->exists) out->st = HostStat{};
}

// Each component is looked up as spelled first; when no entry has exactly
// that name, the first entry in sorted order that matches it with letters
// a to z folded is taken. A missing last component keeps the spelling the
// program gave it, so a new file gets the case the program chose. The last
// component is seen as the entry itself: a link there is found even when
// it leads nowhere.
DosError DosFiles::Resolve(const DosName& name, Resolved* out) {
  if (!name.fits()) return DosError::kPathNotFound;
  auto path = ParseDosPath(name.text(), cwd_);
  if (!path) return DosError::kPathNotFound;
  const std::string& root = drives_.Root(path->drive);
  if (root.empty()) return DosError::kPathNotFound;
  HostStat st;
  if (fs_.Stat(root, &st) != 0 || !st.is_dir()) return DosError::kPathNotFound;
  *out = Resolved{};

  // Most names are spelled as they stand on the disk: one look at the whole
  // path settles those, since an exact match wins at every level.
  if (!path->parts.empty()) {
    std::string exact = root;
    std::string parent;
    bool convertible = true;
    for (const auto& part : path->parts) {
      auto host_name = Cp437ToUtf8(part);
      if (!host_name) {
        convertible = false;
        break;
      }
      parent = exact;
      exact = JoinHost(exact, *host_name);
    }
    if (convertible && fs_.Lstat(exact, &st) == 0) {
      out->parent = parent;
      Found(exact, st, out);
      if (path->trailing_slash && !out->st.is_dir()) return DosError::kPathNotFound;
      return DosError::kOk;
    }
  }

  std::string cur = root;
  out->parent = root;
  out->host = root;
  out->entry = out->exists = true;
  out->entry_st = out->st = st;
  for (size_t i = 0; i < path->parts.size(); ++i) {
    bool last = i + 1 == path->parts.size();
    auto host_name = Cp437ToUtf8(path->parts[i]);
    if (!host_name) return DosError::kPathNotFound;
    std::string candidate = JoinHost(cur, *host_name);
    bool found = fs_.Lstat(candidate, &st) == 0;
    if (!found) {
      std::vector<std::string> names;
      if (fs_.ListDir(cur, &names) == 0) {
        std::sort(names.begin(), names.end());
        for (const auto& entry : names) {
          auto dos_name = Utf8ToCp437(entry);
          if (dos_name && DosNamesEqual(*dos_name, path->parts[i]) && fs_.Lstat(JoinHost(cur, entry), &st) == 0) {
            candidate = JoinHost(cur, entry);
            found = true;
            break;
          }
        }
      }
    }
    out->parent = cur;
    if (!found) {
      if (!last) return DosError::kPathNotFound;
      out->host = candidate;
      out->entry = out->exists = false;
      out->entry_st = out->st = HostStat{};
      return DosError::kOk;
    }
    Found(candidate, st, out);
    if (!last && !(out->exists && out->st.is_dir())) return DosError::kPathNotFound;
    cur = candidate;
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
  int err = fs_.Open(r.host, how, handle);
  if (err == EEXIST && mode == DosOpen::kCreateNew) return DosError::kFileExists;
  return DosErrorFromErrno(err, IoKind::kOther);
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

DosError DosFiles::Seek(int handle, uint64_t pos) {
  return DosErrorFromErrno(fs_.Seek(handle, pos), IoKind::kOther);
}

DosError DosFiles::FileSize(int handle, uint64_t* size) {
  return DosErrorFromErrno(fs_.Size(handle, size), IoKind::kOther);
}

DosError DosFiles::Truncate(int handle, uint64_t size) {
  return DosErrorFromErrno(fs_.Truncate(handle, size), IoKind::kWrite);
}

void DosFiles::CommitEach(const std::vector<int>& handles, std::vector<DosError>* errs) {
  std::vector<int> host_errs;
  fs_.SyncEach(handles, &host_errs);
  ToDosErrors(host_errs, IoKind::kWrite, errs);
}

DosError DosFiles::Close(int handle) {
  return DosErrorFromErrno(fs_.Close(handle), IoKind::kWrite);
}

DosError DosFiles::Delete(const DosName& name) {
  Resolved r;
  if (DosError err = Resolve(name, &r); err != DosError::kOk) return err;
  if (!r.entry) return DosError::kFileNotFound;
  if (DeleteRefused(r.entry_st)) return DosError::kAccessDenied;
  return DosErrorFromErrno(fs_.Unlink(r.host), IoKind::kOther);
}

DosError DosFiles::Retire(const DosName& name, SpareFile* spare) {
  spare->host.clear();
  Resolved r;
  if (DosError err = Resolve(name, &r); err != DosError::kOk) return err;
  if (!r.entry) return DosError::kFileNotFound;
  const HostStat& e = r.entry_st;
  if (DeleteRefused(e)) return DosError::kAccessDenied;
  if (!e.is_regular()) return DosErrorFromErrno(fs_.Unlink(r.host), IoKind::kOther);
  spare->host = r.host;
  spare->size = e.size;
  return DosError::kOk;
}

// What was checked when the spare was kept is checked again: the name
// may hold something else by now. The file was kept because what replaces
// it is on the disk; its going is pushed there too, so that a power
// failure cannot bring it back for the next run to take up again.
DosError DosFiles::RemoveSpare(const SpareFile& spare) {
  if (spare.host.empty()) return DosError::kOk;
  HostStat e;
  if (fs_.Lstat(spare.host, &e) != 0) return DosError::kOk;
  if (DeleteRefused(e)) return DosError::kAccessDenied;
  if (int err = fs_.Unlink(spare.host); err != 0) {
    return err == ENOENT ? DosError::kOk : DosErrorFromErrno(err, IoKind::kOther);
  }
  return DosErrorFromErrno(fs_.SyncDir(SiblingFile::HostParent(spare.host)), IoKind::kWrite);
}

namespace {

// Why a spare cannot serve: it has other names, another owner or another
// user, is no regular file or no longer there, or lies on another file
// system. Any other failure is the disk's, and ends the program.
bool CannotServe(int err) {
  return err == EBUSY || err == ELOOP || err == EACCES || err == EPERM || err == ENOENT || err == EXDEV ||
         err == EISDIR;
}

}  // namespace

DosError DosFiles::TakeSpare(const SpareFile& spare, const std::string& host, int* handle, bool* taken) {
  *taken = false;
  int fd = -1;
  int err = fs_.Open(spare.host, HostOpen::kOverwrite, &fd);
  if (err == 0) {
    // Given back however this ends, a program stopped dead included.
    struct Guard {
      HostFs& fs;
      int fd;
      ~Guard() {
        if (fd >= 0) (void)fs.Close(fd);
      }
    } guard{fs_, fd};
    err = fs_.Rename(spare.host, host);
    const bool moved = err == 0;
    if (moved) err = fs_.SyncDir(SiblingFile::HostParent(spare.host));
    const int watched = fs_.ConfirmOverwrite(fd);  // always: it ends the watch
    if (err == 0) err = watched;
    if (err == 0) {
      guard.fd = -1;
      *handle = fd;
      *taken = true;
      return DosError::kOk;
    }
    // Moved, but opened by somebody meanwhile, or its old name perhaps still
    // on the disk: nothing is written over, and it goes.
    if (moved) {
      if (!CannotServe(err)) return DosErrorFromErrno(err, IoKind::kWrite);
      return DosErrorFromErrno(fs_.Unlink(host), IoKind::kOther);
    }
  }
  if (!CannotServe(err)) return DosErrorFromErrno(err, IoKind::kOther);
  return RemoveSpare(spare);
}

// The new directory's entry is pushed to the disk at once: files written
// into it later must not be lost with it at a power failure.
DosError DosFiles::MakeDir(const DosName& name) {
  Resolved r;
  if (DosError err = Resolve(name, &r); err != DosError::kOk) return err;
  if (r.entry) return DosError::kAccessDenied;
  if (int err = fs_.Mkdir(r.host); err != 0) return DosErrorFromErrno(err, IoKind::kOther);
  return DosErrorFromErrno(fs_.SyncDir(r.parent), IoKind::kWrite);
}

DosError DosFiles::CreateSibling(const DosName& target, SiblingFile* out, SpareFile* spare) {
  Resolved r;
  if (DosError err = Resolve(target, &r); err != DosError::kOk) return err;
  const std::string base = r.host.substr(r.host.find_last_of('/') + 1);
  const std::string stem = StemOf(base);
  const int64_t self = fs_.ProcessId();

  // Siblings of runs that have ended (killed, or stopped by a failure) are
  // cleared; one of a run still going is its own business. An entry at
  // this process's own name was left by an earlier run under the same
  // number, or planted there: it is removed, never opened.
  std::vector<std::string> names;
  if (fs_.ListDir(r.parent, &names) == 0) {
    for (const auto& name : names) {
      const int64_t owner = SiblingOwner(name, stem);
      if (owner < 0 || (owner != self && fs_.ProcessAlive(owner))) continue;
      (void)fs_.Unlink(JoinHost(r.parent, name));  // what cannot go stays; the create below tells
    }
  }
  const std::string host = JoinHost(r.parent, stem + std::string(kSiblingMark) + std::to_string(self));
  int handle = -1;
  if (spare != nullptr && !spare->host.empty()) {
    const SpareFile taking = std::move(*spare);
    spare->host.clear();
    bool taken = false;
    if (DosError err = TakeSpare(taking, host, &handle, &taken); err != DosError::kOk) return err;
    if (taken) {
      out->handle = handle;
      out->host = host;
      out->reused = true;
      return DosError::kOk;
    }
  }
  if (int err = fs_.Open(host, HostOpen::kCreateExclusive, &handle); err != 0) {
    return err == EEXIST ? DosError::kAccessDenied : DosErrorFromErrno(err, IoKind::kOther);
  }
  out->handle = handle;
  out->host = host;
  return DosError::kOk;
}

// rename(2) over the old file: there is no moment at which the name holds
// nothing, unlike a delete followed by a rename. A link at the target's
// name is replaced itself; what it pointed to is left alone.
DosError DosFiles::ReplaceWithSibling(const SiblingFile& sibling, const DosName& target) {
  Resolved dst;
  if (DosError err = Resolve(target, &dst); err != DosError::kOk) return err;
  if (dst.entry && dst.entry_st.is_dir()) return DosError::kAccessDenied;
  if (dst.exists && (dst.st.is_dir() || !dst.st.owner_writable)) return DosError::kAccessDenied;
  return DosErrorFromErrno(fs_.Rename(sibling.host, dst.host), IoKind::kOther);
}

void DosFiles::SyncSiblingDirectories(const std::vector<const SiblingFile*>& siblings,
                                      std::vector<DosError>* errs) {
  std::vector<std::string> dirs;
  for (const SiblingFile* sibling : siblings) dirs.push_back(sibling->directory());
  std::vector<int> host_errs;
  fs_.SyncDirEach(dirs, &host_errs);
  ToDosErrors(host_errs, IoKind::kWrite, errs);
}

DosError DosFiles::RemoveSibling(const SiblingFile& sibling) {
  return DosErrorFromErrno(fs_.Unlink(sibling.host), IoKind::kOther);
}

DosError DosFiles::HostPath(const DosName& name, std::string* host) {
  Resolved r;
  if (DosError err = Resolve(name, &r); err != DosError::kOk) return err;
  *host = r.host;
  return DosError::kOk;
}

}  // namespace platform
