#include "kit/files.h"

namespace kit {

namespace {
// 55 ticks, about 3 seconds: how long a lock file may stand in the way.
constexpr uint64_t kStaleLockTicks = 55;
// The pause between two looks at a lock file: under one tick, so a stale
// lock is broken at most a tick late, and long enough that the wait costs
// next to no processor time.
constexpr int kLockPollMs = 50;
}  // namespace

bool FileExists(Dos& dos, std::string_view name) {
  platform::DosFileInfo info;
  return dos.files().GetAttributes(name, &info) == platform::kOk && !info.is_dir;
}

bool DirExists(Dos& dos, std::string_view path) {
  Text p = Cut(path, kNameMax);
  if (!p.empty() && p.back() == '\\') p.pop_back();
  p = Cut(p + "\\.", kNameMax);
  platform::DosFileInfo info;
  return dos.files().GetAttributes(p, &info) == platform::kOk && info.is_dir;
}

void DeleteIfExists(Dos& dos, std::string_view name) {
  if (FileExists(dos, name)) Check(dos, dos.files().Delete(BoundName(name)));
}

Text ProgramDir(const Dos& dos) {
  const std::string& path = dos.program_path();
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? Text() : Cut(path.substr(0, slash + 1));
}

Text ProgramDirUpper(const Dos& dos) { return UpperText(ProgramDir(dos)); }

Text LockName(std::string_view name) {
  Text lock(name);
  if (!lock.empty()) lock.back() = 'X';
  return lock;
}

// The lock file is made with an exclusive create: when another program
// makes it between our look and our create, we wait on. The wait is
// counted from its own start on a clock that never wraps, so it ends after
// 55 ticks even across midnight.
void AcquireLock(Dos& dos, std::string_view name) {
  const Text lock = LockName(name);
  const uint64_t start = dos.clock().Ticks();
  for (;;) {
    if (FileExists(dos, lock)) {
      if (dos.clock().Ticks() - start >= kStaleLockTicks) {
        DeleteIfExists(dos, lock);
      } else {
        dos.Sleep(kLockPollMs);
      }
      continue;
    }
    int handle = -1;
    DosError err = dos.files().Open(BoundName(lock), platform::DosOpen::kCreateNew, &handle);
    if (err == platform::kFileExists) continue;
    Check(dos, err);
    Check(dos, dos.files().Close(handle));
    return;
  }
}

void ReleaseLock(Dos& dos, std::string_view name) { DeleteIfExists(dos, LockName(name)); }

bool RequireFile(Dos& dos, std::string_view name) {
  if (FileExists(dos, name)) {
    AcquireLock(dos, name);
    return true;
  }
  dos.con().Write("File ");
  dos.con().Write(name);
  dos.con().WriteLn(" not found error.");
  dos.Exit(0);
}

void ReplaceFile(Dos& dos, std::string_view temp, std::string_view target, const std::source_location& where) {
  Check(dos, dos.files().Replace(BoundName(temp), BoundName(target)), where);
}

Text JoinPath(std::string_view dir, std::string_view name) {
  Text out(dir);
  if (out.empty() || out.back() != '\\') out += '\\';
  return Cut(out + Text(name));
}

Text SiblingTemp(std::string_view target) {
  size_t slash = target.find_last_of("\\:");
  size_t dot = target.find_last_of('.');
  Text stem(target.substr(0, dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)
                                 ? dot
                                 : target.size()));
  return stem + ".$$$";
}

}  // namespace kit
