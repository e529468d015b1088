#include "kit/locks.h"

#include "dos/cp437.h"
#include "dos/printed_lines.h"

#include <cmath>

namespace kit {

namespace {
// The pause between two looks at a lock file: under one tick, so a stale
// lock is broken at most a tick late, and long enough that the wait costs
// next to no processor time.
constexpr int kLockPollMs = 50;

// How a lock's waiter tells that it waits: on the bottom row, which no
// screen of the kit uses, in black on grey.
constexpr int kWaitRow = 25;
constexpr uint8_t kWaitColours = 0x70;

}  // namespace

long StaleLockSeconds() { return std::lround(static_cast<double>(kStaleLockTicks) / platform::kTicksPerSecond); }

// The words of the bottom row while a live holder keeps a lock, within 79
// columns (the 80th would scroll the screen): the whole name and holder
// when they fit, else the lock file's own name, else the holder without
// its machine, else as much of the holder as there is room for.
std::string WaitText(const DosName& lock, const std::string& holder) {
  constexpr size_t kRoom = platform::TextScreen::kCols - 1;
  const std::string& name = lock.text();
  const std::string base = name.substr(name.find_last_of("\\:") + 1);
  const size_t on = holder.rfind(" on ");
  const std::string local = on == std::string::npos ? holder : holder.substr(0, on);
  auto text = [](const std::string& what, const std::string& who) {
    return "Waiting for " + what + " (" + who + "). Ctrl-C ends the wait.";
  };
  for (const auto& [what, who] : {std::pair{name, holder}, std::pair{base, holder}, std::pair{base, local}}) {
    if (text(what, who).size() <= kRoom) return text(what, who);
  }
  const size_t over = text(base, local).size() - kRoom + 3;
  return text(base, local.substr(0, local.size() > over ? local.size() - over : 0) + "...").substr(0, kRoom);
}

namespace {

// A lock file that cannot be made ends the program here, for the run and
// for a program that only looks alike.
void FailToMake(Dos& dos, DosError err, const DosName& lock) {
  FailOnError(dos, err, Doing{"Making the lock file", lock});
}

// What stands at a lock's name and is no file (a directory, a symbolic
// link, a pipe) was made by no program of the kind: the program ends at
// once rather than wait for it or move it.
void RefuseNoFile(Dos& dos, const platform::LockLook& look, const DosName& lock) {
  if (look.verdict != platform::LockLook::kNotAFile) return;
  const char* what = look.entry.kind == platform::HostKind::kDirectory ? "a directory"
                     : look.entry.kind == platform::HostKind::kLink    ? "a symbolic link"
                                                                       : "a special entry";
  Fail(dos, DosError::kAccessDenied,
       Doing{"Taking the lock file", lock,
             std::string("it is ") + what + ", not a lock file, and no program of the kind makes one there"},
       std::source_location::current());
}

}  // namespace

DosName LockName(const DosName& name) {
  Text lock(name.text());
  if (!lock.empty()) lock.back() = 'X';
  return lock;
}

// The exclusive create (O_CREAT | O_EXCL) is the test and the taking in one
// step, so a name that a look-up and a create would see differently (a
// dangling link, a pipe) cannot make the wait spin: every refusal goes
// through the same pause, but for one whose holder is gone. An entry's 55
// ticks are counted from the first look that saw it, on a clock that never
// wraps, so the wait ends even across midnight, and a new entry at the name
// (another program that took the lock meanwhile) is given its own 55 ticks.
void AcquireLock(Dos& dos, const DosName& name) {
  const DosName lock = LockName(name);
  platform::LockFiles& locks = dos.locks();
  const uint64_t start = dos.clock().Ticks();
  platform::HostStat seen;
  bool seen_any = false;
  uint64_t seen_since = start;
  bool shown = false;
  int at_once = 0;  // looks again without a pause, after a lock was broken
  for (;;) {
    DosError err = locks.Take(lock);
    if (err == DosError::kOk) break;
    if (err != DosError::kFileExists) FailToMake(dos, err, lock);
    platform::LockLook look;
    FailOnError(dos, locks.Look(lock, &look), Doing{"Looking at the lock file", lock});
    RefuseNoFile(dos, look, lock);
    const uint64_t now = dos.clock().Ticks();
    bool broken = false;
    if (look.dead()) {
      FailOnError(dos, locks.Break(lock, look), Doing{"Removing the stale lock file", lock});
      broken = true;
    } else if (look.verdict != platform::LockLook::kGone) {
      if (!seen_any || !look.entry.SameEntry(seen)) {
        seen = look.entry;
        seen_any = true;
        seen_since = now;
      }
      if (look.verdict == platform::LockLook::kUnknown && now - seen_since >= kStaleLockTicks) {
        FailOnError(dos, locks.Break(lock, look), Doing{"Removing the stale lock file", lock});
        broken = true;
      } else if (look.verdict == platform::LockLook::kHeld && now - start >= kStaleLockTicks) {
        dos.con().ShowOverlay(kWaitRow, WaitText(lock, look.holder), kWaitColours);
        shown = true;
      }
    }
    if (broken && at_once++ < 3) continue;
    at_once = 0;
    dos.Sleep(kLockPollMs);
  }
  if (shown) {
    dos.con().HideOverlay();
    dos.con().Flush();
  }
}

platform::LockLook LookAtLock(Dos& dos, const DosName& name) {
  const DosName lock = LockName(name);
  platform::LockLook look;
  const DosError err = dos.locks().MayTake(lock);
  if (err == DosError::kOk) return look;
  if (err != DosError::kFileExists) FailToMake(dos, err, lock);
  FailOnError(dos, dos.locks().Look(lock, &look), Doing{"Looking at the lock file", lock});
  RefuseNoFile(dos, look, lock);
  return look;
}

void ReleaseLock(Dos& dos, const DosName& name) {
  const DosName lock = LockName(name);
  FailOnError(dos, dos.locks().Give(lock), Doing{"Removing the lock file", lock});
}

void ClearDeadLock(Dos& dos, const DosName& name) {
  const DosName lock = LockName(name);
  if (!FileExists(dos, lock)) return;
  platform::LockLook look;
  if (dos.locks().Look(lock, &look) == DosError::kOk && look.dead()) {
    (void)dos.locks().Break(lock, look);
  }
}

void CheckLockAlone(Dos& dos, const DosName& name, const std::source_location& where, int step) {
  const DosName lock = LockName(name);
  std::string own, twin;
  if (dos.locks().StillAlone(lock, &own, &twin) == DosError::kOk) return;
  std::string dir;
  (void)dos.files().HostDirectoryOf(lock, &dir);
  const std::string& path = dos.program_path();
  const std::string program = path.substr(path.find_last_of("\\:") + 1);
  dos.Fail(DosError::kAccessDenied, where, step,
           "Another program took the lock " + platform::Shown(lock.text()) + " while " + program + " held it: \"" +
               platform::Printable(twin) + "\" stands beside \"" + platform::Printable(own) + "\" in " +
               platform::Printable(dir) + ", and that program may be writing " + platform::Shown(name.text()) +
               " now. Nothing was changed, and its lock is left to it. Run " + program +
               " again once the other program is done.",
           name.text());
}

bool RequireFile(Dos& dos, const DosName& name) {
  if (FileExists(dos, name)) {
    AcquireLock(dos, name);
    return true;
  }
  NoteNotFound(dos, "The file", name);
  dos.con().Write("File ");
  dos.con().Write(name.text());
  dos.con().WriteLn(" not found error.");
  dos.Exit(0);
}

}  // namespace kit
