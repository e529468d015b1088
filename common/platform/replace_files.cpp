#include "platform/replace_files.h"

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

// New files of runs that have ended (killed, or stopped by a failure) are
// cleared, whatever file they were made for; one of a run still going is
// its own business. An entry at this process's own number that this run
// did not make was left by an earlier run under the same number, or
// planted there: it is removed, never opened.
void ReplaceFiles::SweepLeftovers(const std::string& dir) {
  HostFs& fs = files_.host();
  HostProcess& process = files_.process();
  std::vector<std::string> names;
  if (fs.ListDir(dir, &names) != 0) return;
  const int64_t self = process.ProcessId();
  for (const std::string& name : names) {
    const int64_t owner = SiblingOwner(name);
    if (owner < 0) continue;
    const std::string host = HostJoin(dir, name);
    if (owner == self ? unfinished_.contains(host) : process.ProcessAlive(owner)) continue;
    (void)fs.Unlink(host);  // what cannot go stays; the create tells
  }
}

DosError ReplaceFiles::CreateSibling(const DosName& target, const DosName& access_of, SiblingFile* out) {
  HostFs& fs = files_.host();
  HostProcess& process = files_.process();
  DosFiles::Resolved r;
  if (DosError err = files_.Resolve(target, &r); err != DosError::kOk) return err;
  DosFiles::Resolved like = r;
  if (access_of.text() != target.text()) {
    if (DosError err = files_.Resolve(access_of, &like); err != DosError::kOk) return err;
  }
  SweepLeftovers(r.parent);
  // A name of its own for every new file, also for two of one batch whose
  // targets share a directory and a stem, or for one target twice.
  const std::string base = r.host.substr(r.host.find_last_of('/') + 1);
  const std::string host = HostJoin(r.parent, base + std::string(kSiblingMark) + std::to_string(process.ProcessId()) +
                                                  "." + std::to_string(++siblings_made_));
  int handle = -1;
  if (int err = fs.Open(host, HostOpen::kCreateOwned, &handle); err != 0) {
    return err == EEXIST ? DosError::kAccessDenied : DosErrorFromErrno(err, IoKind::kOther);
  }
  HostStat made;
  (void)fs.Fstat(handle, &made);
  unfinished_[host] = made;
  out->handle = handle;
  out->host = host;
  // Before a byte is written, so that none is ever more open than it will
  // be. A file where none stood is the board's: its directory's owner and
  // group, also when root runs the program.
  const std::string& access = like.exists && like.st.is_regular() ? like.host : r.parent;
  if (int err = fs.CopyAccess(access, handle); err != 0) return DosErrorFromErrno(err, IoKind::kOther);
  return DosError::kOk;
}

DosError ReplaceFiles::MayCreateSibling(const DosName& target) {
  DosFiles::Resolved r;
  if (DosError err = files_.Resolve(target, &r); err != DosError::kOk) return err;
  return DosErrorFromErrno(files_.host().MayWrite(r.parent), IoKind::kOther);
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
  unfinished_.erase(sibling.host);
  fs.UnmarkForExit(sibling.host);
  return DosError::kOk;
}

DosError ReplaceFiles::RemoveSibling(const SiblingFile& sibling) {
  HostFs& fs = files_.host();
  const int err = fs.Unlink(sibling.host);
  unfinished_.erase(sibling.host);
  fs.UnmarkForExit(sibling.host);
  return DosErrorFromErrno(err, IoKind::kOther);
}

// Only what still is the file this run made goes.
void ReplaceFiles::RemoveUnfinished() {
  HostFs& fs = files_.host();
  for (const auto& [host, made] : unfinished_) {
    HostStat now;
    if (fs.Lstat(host, &now) == 0 && now.SameFile(made)) (void)fs.Unlink(host);
    fs.UnmarkForExit(host);
  }
  unfinished_.clear();
}

}  // namespace platform
