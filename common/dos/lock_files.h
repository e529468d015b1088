// The lock files of the kit, and how a waiter tells who holds one. A lock
// file is the guarded name with its last character replaced by "X"; its
// existence alone is the lock for every program of the kind. A lock file
// that the kit makes also says who holds it ("HOTK lock: setup, process 4711
// on bbs"), and the kit keeps the host's own lock (flock) on it for as long
// as it holds it: the host gives that back by itself when its holder ends,
// however it ends, so a waiter can tell a live holder from a dead one, also
// on a file system that several machines share. Any lock file that somebody
// holds the host's lock on is live, whoever made it. The rule that tells
// live from dead is stated once, at LockFiles::Look; the lock protocol
// (make, look, break, give back) is written once, here, over the seam's
// primitives.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos_error.h"
#include "dos/dos_files.h"

namespace platform {

/// What stands at a lock's name, as a waiter sees it.
struct LockLook {
  enum Verdict {
    kGone,  // nothing: try to take it again
    kHeld,  // somebody holds the host's lock (flock) on it: wait on, never break
    // It has no live holder, so it is removed at once:
    kHolderGone,  // a lock of the kit that nobody holds the host's lock on: its holder has ended
    kBeforeBoot,  // made before the machine started, and nobody holds it, whoever made it
    kUnknown,     // another program's that nobody holds (an empty file) or what cannot be told
    // No file at all (a directory, a symbolic link, a pipe): no program of
    // the kind makes one, so it is refused, never moved or removed.
    kNotAFile,
  };
  /// Whether it has no live holder (kHolderGone, kBeforeBoot).
  bool dead() const { return verdict == kHolderGone || verdict == kBeforeBoot; }
  Verdict verdict = kGone;
  HostStat entry;          // the entry itself, to know it again
  std::string holder;      // who holds it: as a lock of the kit says, or the first line of another's
  bool host_lock = false;  // the host's lock tells about its holder
};

class LockFiles {
 public:
  /// `program` names the running program in the lock files it makes.
  LockFiles(DosFiles& files, std::string program) : files_(files), program_(std::move(program)) {}
  /// The handles of the locks still held are closed, their files left:
  /// as when a process ends without a word.
  ~LockFiles();
  LockFiles(const LockFiles&) = delete;
  LockFiles& operator=(const LockFiles&) = delete;

  /// Makes the lock file `lock` and holds it: kFileExists when any entry
  /// has the name, or when another program made its twin (the name in
  /// another case) while it was made. The file is made whole (its holder
  /// written, the host's lock taken) under a name of this process's own
  /// beside it and then given its name in one step (a second name, linkat,
  /// which fails when any entry has it): no waiter ever finds it empty.
  [[nodiscard]] DosError Take(const DosName& lock);
  /// What Take would answer now, for a program that only looks: kOk when
  /// nothing has the name and its directory takes a new entry from the
  /// running user, kFileExists when an entry has it, or the refusal.
  [[nodiscard]] DosError MayTake(const DosName& lock);
  /// What stands at `lock` now.
  [[nodiscard]] DosError Look(const DosName& lock, LockLook* look);
  /// Removes the very entry `look` saw, and only while it still is that
  /// entry and (for a lock of the kit) nobody holds it: kOk also when it
  /// has changed meanwhile or is held again, so the waiter looks again.
  /// kAccessDenied for a directory or a read-only file, as DOS deletes.
  [[nodiscard]] DosError Break(const DosName& lock, const LockLook& look);
  /// Whether the lock `lock` that this process holds still stands alone:
  /// kOk, or kFileExists when another entry of its directory now answers
  /// to its DOS name (another program made its twin in another case, as a
  /// DOS program that took the lock believes it holds it), with `*twin`
  /// that entry's host name and `*own` this lock's. A rewrite asks it at
  /// the last moment before it puts anything in place.
  [[nodiscard]] DosError StillAlone(const DosName& lock, std::string* own, std::string* twin);
  /// Gives a lock this process holds back: its file goes, if it still is
  /// the one it made, whatever stands beside it. A lock it does not hold is
  /// deleted if it is there.
  [[nodiscard]] DosError Give(const DosName& lock);
  /// Gives every lock this process holds back, on the way out. Best
  /// effort: nothing here may stop the program from ending.
  void GiveAll();

 private:
  struct Held {
    int fd;
    HostStat file;
    HostDirRef dir;  // the directory it was made in
    std::string name;
    std::string parent;  // that directory's host path
  };

  DosFiles& files_;
  std::string program_;
  std::map<std::string, Held> held_;  // by DOS name (DosFiles::DosKey)
  uint64_t own_names_ = 0;            // names of its own made, for lock files made whole
};

/// The first words of a lock file that the kit made.
inline constexpr std::string_view kKitLockMark = "HOTK lock: ";

/// Who holds a lock of the kit, as the first bytes of its file `content`
/// say: what follows kKitLockMark, without the line ends at its end;
/// nullopt when the content does not start with the mark.
std::optional<std::string> KitLockHolder(std::string_view content);
/// Who holds another program's lock, as the first bytes of its file
/// `content` may say ("LORDCFG.EXE node 3"): its first line, without the
/// blanks at its end, a control code in it shown as "?"; "another program"
/// when that line is empty.
std::string ForeignLockHolder(std::string_view content);

}  // namespace platform
