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

bool FileExists(Dos& dos, const DosName& name) {
  platform::DosFileInfo info;
  return dos.files().GetAttributes(name, &info) == DosError::kOk && !info.is_dir;
}

// "C:\LORD\" and "C:\LORD" ask about C:\LORD; "C:\" and "C:" about the
// root of C:, and "" about the root of the current drive.
bool DirExists(Dos& dos, const DosName& path) {
  Text p(path.text());
  if (!p.empty() && p.back() == '\\') p.pop_back();
  if (!DosName(p).fits()) return false;
  if (p.empty() || p.back() == ':') p += '\\';
  platform::DosFileInfo info;
  return dos.files().GetAttributes(p, &info) == DosError::kOk && info.is_dir;
}

void DeleteIfExists(Dos& dos, const DosName& name) {
  if (FileExists(dos, name)) FailOnError(dos, dos.files().Delete(name));
}

Text ProgramDir(const Dos& dos) {
  const std::string& path = dos.program_path();
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? Text() : AsText(path.substr(0, slash + 1));
}

Text ProgramDirUpper(const Dos& dos) { return UpperText(ProgramDir(dos)); }

DosName LockName(const DosName& name) {
  Text lock(name.text());
  if (!lock.empty()) lock.back() = 'X';
  return lock;
}

// The exclusive create is the test and the taking in one step, so a name
// that a look-up and a create would see differently (a dangling link, a
// pipe) cannot make the wait spin: every refusal goes through the same
// pause. The wait is counted from its own start on a clock that never
// wraps, so it ends after 55 ticks even across midnight.
void AcquireLock(Dos& dos, const DosName& name) {
  const DosName lock = LockName(name);
  const uint64_t start = dos.clock().Ticks();
  for (;;) {
    int handle = -1;
    DosError err = dos.files().Open(lock, platform::DosOpen::kCreateNew, &handle);
    if (err == DosError::kOk) {
      FailOnError(dos, dos.files().Close(handle));
      return;
    }
    if (err != DosError::kFileExists) FailOnError(dos, err);
    if (dos.clock().Ticks() - start >= kStaleLockTicks) {
      DosError gone = dos.files().Delete(lock);
      if (gone != DosError::kFileNotFound) FailOnError(dos, gone);
    }
    dos.Sleep(kLockPollMs);
  }
}

void ReleaseLock(Dos& dos, const DosName& name) { DeleteIfExists(dos, LockName(name)); }

bool RequireFile(Dos& dos, const DosName& name) {
  if (FileExists(dos, name)) {
    AcquireLock(dos, name);
    return true;
  }
  dos.con().Write("File ");
  dos.con().Write(name.text());
  dos.con().WriteLn(" not found error.");
  dos.Exit(0);
}

Text JoinPath(std::string_view dir, std::string_view name) {
  Text out(dir);
  if (out.empty() || out.back() != '\\') out += '\\';
  return AsText(out + Text(name));
}

}  // namespace kit
