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

}  // namespace

DosFiles::DosFiles(HostFs& fs, DriveMap drives, DosPath cwd)
    : fs_(fs), drives_(std::move(drives)), cwd_(std::move(cwd)) {}

std::string DosFiles::CurrentDir() const {
  std::string dir = DosPathText(cwd_);
  if (dir.back() != '\\') dir += '\\';
  return dir;
}

// Each component is looked up as spelled first; when no entry has exactly
// that name, the first entry in sorted order that matches it with letters
// a to z folded is taken. A missing last component keeps the spelling the
// program gave it, so a new file gets the case the program chose.
DosError DosFiles::Resolve(std::string_view name, Resolved* out) {
  auto path = ParseDosPath(name, cwd_);
  if (!path) return kPathNotFound;
  const std::string& root = drives_.Root(path->drive);
  if (root.empty()) return kPathNotFound;
  HostStat st;
  if (fs_.Stat(root, &st) != 0 || !st.is_dir) return kPathNotFound;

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
    if (convertible && fs_.Stat(exact, &st) == 0) {
      out->parent = parent;
      out->host = exact;
      out->exists = true;
      out->st = st;
      if (path->trailing_slash && !st.is_dir) return kPathNotFound;
      return kOk;
    }
  }

  std::string cur = root;
  out->parent = root;
  out->host = root;
  out->exists = true;
  out->st = st;
  for (size_t i = 0; i < path->parts.size(); ++i) {
    bool last = i + 1 == path->parts.size();
    auto host_name = Cp437ToUtf8(path->parts[i]);
    if (!host_name) return kPathNotFound;
    std::string candidate = JoinHost(cur, *host_name);
    bool found = fs_.Stat(candidate, &st) == 0;
    if (!found) {
      std::vector<std::string> names;
      if (fs_.ListDir(cur, &names) == 0) {
        std::sort(names.begin(), names.end());
        for (const auto& entry : names) {
          auto dos_name = Utf8ToCp437(entry);
          if (dos_name && DosNamesEqual(*dos_name, path->parts[i]) &&
              fs_.Stat(JoinHost(cur, entry), &st) == 0) {
            candidate = JoinHost(cur, entry);
            found = true;
            break;
          }
        }
      }
    }
    out->parent = cur;
    out->host = candidate;
    if (!found) {
      if (!last) return kPathNotFound;
      out->exists = false;
      out->st = HostStat{};
      return kOk;
    }
    if (!last && !st.is_dir) return kPathNotFound;
    out->st = st;
    cur = candidate;
  }
  // "C:\LORD\" names a directory; as a file it is not there.
  if (path->trailing_slash && !path->parts.empty() && !out->st.is_dir) return kPathNotFound;
  return kOk;
}

DosError DosFiles::GetAttributes(std::string_view name, DosFileInfo* info) {
  Resolved r;
  if (DosError err = Resolve(name, &r); err != kOk) return err;
  if (!r.exists) return kFileNotFound;
  info->is_dir = r.st.is_dir;
  info->read_only = !r.st.owner_writable;
  info->size = r.st.size;
  return kOk;
}

// The read-only rule is checked here, not left to the host: a program run
// by root may write any file, but DOS refuses to write a read-only one.
DosError DosFiles::Open(std::string_view name, DosOpen mode, int* handle) {
  Resolved r;
  if (DosError err = Resolve(name, &r); err != kOk) return err;
  HostOpen how = HostOpen::kRead;
  switch (mode) {
    case DosOpen::kRead:
    case DosOpen::kReadWrite:
      if (!r.exists) return kFileNotFound;
      if (r.st.is_dir) return kAccessDenied;
      if (mode == DosOpen::kReadWrite) {
        if (!r.st.owner_writable) return kAccessDenied;
        how = HostOpen::kReadWrite;
      }
      break;
    case DosOpen::kCreate:
      if (r.exists && (r.st.is_dir || !r.st.owner_writable)) return kAccessDenied;
      how = HostOpen::kCreate;
      break;
    case DosOpen::kCreateNew:
      if (r.exists) return r.st.is_dir ? kAccessDenied : kFileExists;
      how = HostOpen::kCreateExclusive;
      break;
  }
  int err = fs_.Open(r.host, how, handle);
  if (err == EEXIST && mode == DosOpen::kCreateNew) return kFileExists;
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
  return put < n ? kDiskWriteError : kOk;
}

DosError DosFiles::Seek(int handle, uint64_t pos) {
  return DosErrorFromErrno(fs_.Seek(handle, pos), IoKind::kOther);
}

DosError DosFiles::FileSize(int handle, uint64_t* size) {
  return DosErrorFromErrno(fs_.Size(handle, size), IoKind::kOther);
}

DosError DosFiles::Commit(int handle) {
  return DosErrorFromErrno(fs_.Sync(handle), IoKind::kWrite);
}

DosError DosFiles::Close(int handle) {
  return DosErrorFromErrno(fs_.Close(handle), IoKind::kWrite);
}

DosError DosFiles::Delete(std::string_view name) {
  Resolved r;
  if (DosError err = Resolve(name, &r); err != kOk) return err;
  if (!r.exists) return kFileNotFound;
  if (r.st.is_dir || !r.st.owner_writable) return kAccessDenied;
  return DosErrorFromErrno(fs_.Unlink(r.host), IoKind::kOther);
}

DosError DosFiles::MakeDir(std::string_view name) {
  Resolved r;
  if (DosError err = Resolve(name, &r); err != kOk) return err;
  if (r.exists) return kAccessDenied;
  return DosErrorFromErrno(fs_.Mkdir(r.host), IoKind::kOther);
}

// rename(2) over the old file: there is no moment at which the name holds
// nothing, unlike a delete followed by a rename.
DosError DosFiles::Replace(std::string_view from, std::string_view to) {
  Resolved src, dst;
  if (DosError err = Resolve(from, &src); err != kOk) return err;
  if (!src.exists) return kFileNotFound;
  if (src.st.is_dir) return kAccessDenied;
  if (DosError err = Resolve(to, &dst); err != kOk) return err;
  if (dst.exists && (dst.st.is_dir || !dst.st.owner_writable)) return kAccessDenied;
  if (int err = fs_.Rename(src.host, dst.host); err != 0) {
    return DosErrorFromErrno(err, IoKind::kOther);
  }
  return DosErrorFromErrno(fs_.SyncDir(dst.parent), IoKind::kWrite);
}

DosError DosFiles::HostPath(std::string_view name, std::string* host) {
  Resolved r;
  if (DosError err = Resolve(name, &r); err != kOk) return err;
  *host = r.host;
  return kOk;
}

}  // namespace platform
