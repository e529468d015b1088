// The lock files that keep two programs from rewriting one shared file at
// the same time: the guarded name with its last character replaced by "X",
// whose existence alone is the lock for every program of the kind. How the
// kit makes one and tells who holds one is dos/lock_files.h; how a
// program waits for one is here.
#pragma once

#include <cstdint>

#include "kit/files.h"

namespace kit {

/// How long a lock file may stand in the way before the wait does more
/// than wait (AcquireLock): 55 ticks, about 3 seconds.
inline constexpr uint64_t kStaleLockTicks = 55;
/// The same in whole seconds, as the programs' words tell it.
long StaleLockSeconds();

/// The lock file's name: `name` with its last character replaced by "X".
DosName LockName(const DosName& name);
/// Takes the lock of `name` (LockFiles::Take), waiting while any entry has
/// its name. What stands there is judged by LockFiles::Look, the one place
/// that tells a live holder from a dead one: a live one is waited on for
/// as long as it takes (after kStaleLockTicks the bottom row says who holds
/// it and that Ctrl-C ends the wait); a dead one is broken at once
/// (LockFiles::Break); one whose holder cannot be told is broken once that
/// very entry has stood kStaleLockTicks; one that is no file ends the
/// program. The wait sleeps between two looks, and Ctrl-C (DOS's
/// Ctrl-Break) ends it. An entry that cannot be removed ends the program.
void AcquireLock(Dos& dos, const DosName& name);
/// The words of the bottom row while a live holder keeps the lock file
/// `lock`, as its file names the holder: at most 79 columns, whatever the
/// holder's text.
std::string WaitText(const DosName& lock, const std::string& holder);
/// What stands at the lock file of `name` now, as AcquireLock would find
/// it, for a program that only looks; kGone when nothing does. A lock file
/// that AcquireLock could not make (its directory takes no new entry from
/// the running user), or a look that fails, ends the program as it would
/// end AcquireLock.
platform::LockLook LookAtLock(Dos& dos, const DosName& name);
/// Gives the lock of `name` back: its file goes, if it still is the one
/// this program made (or, for a lock it does not hold, if it is there).
void ReleaseLock(Dos& dos, const DosName& name);
/// Removes the lock file of `name` if one stands there that has no live
/// holder (LockLook::dead: a lock of the kit that nobody holds, as a run
/// killed after its rewrite was through leaves it, or any lock file from
/// before the machine started that nobody holds), for a program that
/// passes over `name` without taking its lock. Best effort: anything else
/// is left as it is.
void ClearDeadLock(Dos& dos, const DosName& name);
/// At the last moment before a rewrite under the lock of `name` puts its
/// new file in place: when another entry has come to answer to the lock
/// file's DOS name since it was taken (another program made it in another
/// case, and believes it holds the lock), nothing is put in place and the
/// program ends with runtime error 5 at the place of `where` and `step`; the note names
/// the other program's lock as live. Its own lock file goes with the end,
/// and the other one stays.
void CheckLockAlone(Dos& dos, const DosName& name, const std::source_location& where, int step);
/// Takes the lock of an existing file and returns true; when the file is
/// missing, says so on the screen and ends the program with exit code 0.
bool RequireFile(Dos& dos, const DosName& name);

}  // namespace kit
