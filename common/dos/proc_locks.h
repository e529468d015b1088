// Who holds a lock on a file, as Linux lists the locks of the whole machine
// in /proc/locks: a look that takes no lock itself, for the reports, which
// must not disturb what they look at. Pure: the text is read elsewhere.
//
// Each line of that text is one lock:
//
//   2: FLOCK  ADVISORY  WRITE 27686 fe:00:10954518 0 EOF
//   2: -> FLOCK  ADVISORY  WRITE 27718 fe:00:10954518 0 EOF
//   3: OFDLCK ADVISORY  WRITE -1 00:1f:407052 100 EOF
//   4: POSIX  ADVISORY  READ 27719 fe:00:10954545 5 14
//
// its number, "->" for a request that waits for the lock before it (one
// "->" at every depth, indented further), the lock's class (FLOCK for
// flock, POSIX for a byte range of fcntl, OFDLCK for one of an open file
// description), ADVISORY or MANDATORY, READ (shared) or WRITE (exclusive),
// the owner's process number (-1 for an OFD lock, which no one process
// owns; none above 0 for a lock of a remote file system), the file as its
// device's major and minor numbers in hexadecimal and its inode number in
// decimal, and the range locked (flock: always "0 EOF").
//
// The kernel lists a lock only when its owner is a process that the
// reader's process-number namespace can see (an OFD lock always): in a
// container, a lock that a process outside holds, or one taken by a process
// that has ended and left it to a child, is not there. A look at the lists
// can tell that somebody holds a lock, never for sure that nobody does.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

/// The class of a lock in /proc/locks.
enum class ProcLockClass { kFlock, kPosix, kOfd };

/// One lock that /proc/locks lists as held (not waited for).
struct ProcLock {
  ProcLockClass lock_class = ProcLockClass::kFlock;
  bool exclusive = false;      // WRITE; READ is a shared lock
  std::optional<int64_t> pid;  // the owner, where the kernel gives one
  bool operator==(const ProcLock&) const = default;
};

/// The locks held on the file `device` (st_dev as fstat gives it, split
/// into major and minor numbers as the C library splits it) and `inode`
/// that `proc_locks`, the whole text of /proc/locks, lists, in its order.
/// The requests that wait ("->") are no holders; a line that is no lock of
/// one of the three classes, or not in the form above, is passed over.
std::vector<ProcLock> LocksHeldOn(std::string_view proc_locks, uint64_t device, uint64_t inode);

}  // namespace platform
