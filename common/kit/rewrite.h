// The one way the kit changes a file that holds data, under the lock files
// it is handed: the replacement of dos/replace_files.h (where its steps are
// stated), its steps here put in order, many rewrites sharing their waits
// for the disk. A crash, a kill, a full disk or a power failure at any
// moment leaves the target with its old or its new content, never a mix
// or nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "dos/backup_files.h"
#include "kit/files.h"
#include "kit/locks.h"

namespace kit {

class Backup;

/// Where a rewrite's new content goes. Text reaches the file in large
/// blocks: nobody reads it before it is complete.
class NewFile {
 public:
  /// The new file of `target`, made as `access_of` is (owner, group,
  /// permissions, ACL).
  NewFile(Dos& dos, const DosName& target, const DosName& access_of, const std::source_location& where)
      : dos_(dos), target_(target), access_of_(access_of), where_(where) {}
  /// A new file that is never made: its bytes are counted and dropped (a
  /// rehearsal's); what would refuse its making ends the program as it would
  /// end the making.
  struct Dropped {};
  NewFile(Dos& dos, const DosName& target, const std::source_location& where, Dropped)
      : dos_(dos), target_(target), access_of_(target), where_(where), dropped_(true) {}
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  /// The new content is made from the file open as `source`, read through
  /// it: the new file is made now, and takes its access (owner, group,
  /// permissions, ACL) from that very handle, never from a second look at
  /// the name. Without it, the file `access_of` names when the new file is
  /// made gives the access (its content is not carried over).
  void ContentFrom(const platform::DosHandle& source);
  /// Appends bytes as they are (a record, a part of a line).
  void Write(std::string_view bytes);
  /// Appends `text` and CR LF.
  void WriteLn(std::string_view text);
  /// Room for `n` more bytes at the end, to be filled before the next call.
  uint8_t* Append(size_t n);

  /// Sends what is buffered. The file is made at the first block or here:
  /// a build that fails before it has written anything leaves nothing.
  void Finish();
  /// Starts pushing the file to the disk, not waiting for it (a hint:
  /// sync_file_range on Linux).
  void StartWriteback();
  /// Waits until each file is on the disk (fsync), one after the other, and
  /// gives the handles back. A failure ends the program at the place of the
  /// first file, in this order, that failed.
  static void Sync(Dos& dos, const std::vector<NewFile*>& files);

  /// Puts the synced file in the target's place, if the target still is
  /// `read` (as it was when the new content was made from it): a target
  /// that another program changed meanwhile ends the program, left as it
  /// is. The change is on the disk once SyncDirectories has run for this
  /// file or another beside it.
  void Replace(const platform::FileVersion& read);
  /// Pushes the entries of each file's directory to the disk (fsync of the
  /// directory), as Sync does it for the files.
  static void SyncDirectories(Dos& dos, const std::vector<NewFile*>& files);
  /// Removes what was made of the file.
  void Discard();
  /// Tells that the build read the file `name` as `read`, and that what
  /// follows the rewrite removes it: its old entry is kept in the
  /// rewrite's backup (Rewrite::backup) with the target's, before the new
  /// file takes the target's place. `changed` is the note when the file
  /// has changed since it was read (empty: the file services' word).
  void KeepOld(const DosName& name, const platform::FileVersion& read, std::string changed = {}) {
    keep_old_.push_back({name, read, std::move(changed)});
  }
  /// The bytes written so far.
  uint64_t size() const { return size_; }
  /// The host directory the file lies in (empty before it is made).
  std::string directory() const { return sibling_.directory(); }
  /// The place of the rewrite's caller, where its failures end the program.
  const std::source_location& where() const { return where_; }
  /// That directory, as it was opened when the file was made.
  const platform::HostDirRef& directory_handle() const { return sibling_.dir; }

 private:
  static constexpr size_t kBlock = 256 * 1024;

  void Create();
  void Flush();

  Dos& dos_;
  DosName target_;
  DosName access_of_;
  std::source_location where_;
  platform::SiblingFile sibling_;
  platform::DosHandle handle_;  // a run that ends in the middle gives it back unwritten
  std::string buf_;
  uint64_t size_ = 0;
  bool dropped_ = false;
  bool looked_ = false;    // a dropped file's making has been looked at
  int content_from_ = -1;  // the handle the content is read through, while the file is made
  struct Old {
    DosName name;
    platform::FileVersion read;
    std::string changed;
  };
  std::vector<Old> keep_old_;  // files the build read that follow the target into the backup

  friend class RewriteBatch;
};

/// What a rewrite works on.
struct Rewrite {
  /// The file that receives the new content; it need not exist.
  DosName target = "";
  /// The guarded names whose locks are held over the whole rewrite, taken
  /// in this order before anything is read.
  std::vector<DosName> locks = {};
  /// The locks are given back in the order they were taken; otherwise in
  /// the reverse order.
  bool release_in_order = false;
  /// The first lock is taken as RequireFile takes it: when the target is
  /// missing, the program says so and ends.
  bool require_target = false;
  /// The file whose owner, group, permissions and ACL the new file takes
  /// (the file its content comes from); the target itself when empty.
  DosName access_of = "";
  /// Where the old entry of the target (when there is one) and of each
  /// file the build names with NewFile::KeepOld are kept before the new
  /// file takes the target's place; nullptr: nowhere.
  Backup* backup = nullptr;
};

/// What a program that only looks (upgrade --dry-run) is told by the
/// rewrites it rehearses, instead of their changes. A rehearsed rewrite
/// makes every check and runs its build as a run does, on the files as
/// they stand, up to the first step that would change the disk: it looks
/// at its locks instead of taking them, and counts and drops the bytes of
/// its new content instead of making the new file. A lock file or a new
/// file that the running user could not make in its directory ends the
/// program as the making would. Nothing is put in place, and what follows
/// a rewrite does not run.
class Rehearsal {
 public:
  virtual ~Rehearsal() = default;
  /// The rewrite comes to the lock file `lock`, where something stands
  /// (`look` says what): a run waits for it, or removes it.
  virtual void AtLock(const DosName& lock, const platform::LockLook& look) = 0;
  /// The rewrite would put a new file of `size` bytes in the place of
  /// `target`.
  virtual void WouldReplace(const DosName& target, uint64_t size) = 0;
  /// The rewrite would first keep the old entry of `name` in its backup,
  /// `at` says where and how.
  virtual void WouldKeep(const DosName& name, const platform::KeptEntry& at) = 0;
};

/// How much of a batch's new files waits for the disk together.
struct BatchBounds {
  uint64_t bytes = 64 << 20;
  size_t files = 64;
};

/// Rewrites that share their waits for the disk (a group commit): each is
/// built at once and its new file starts on its way to the disk; a commit
/// then waits for a group of them (fsync), puts each in its target's place
/// (rename), pushes each directory to the disk once (fsync), gives the
/// locks back and runs what each rewrite wants done after it. Rewrites are
/// committed in the order they were added (a rewrite of a target or under a
/// lock that a waiting one has comes after that one is committed), in two
/// stages: the files of one group go to the disk while the next group is
/// built, and the group is committed before the next one starts to the disk
/// (a file system that orders data before its journal makes a commit wait
/// for every file already on its way). The waiting files take at most the
/// batch's bounds. What a rewrite keeps in its backup (Rewrite::backup) is
/// kept once its build is done, and pushed to the disk with its group's
/// files, before the first of them takes its target's place. Each target still holds its old or its new content at
/// every moment, and each new file is on the disk before it replaces the
/// old one. A target that another program changes while its rewrite waits
/// is not replaced: the program ends, and that change is kept. A runtime
/// failure while rewrites wait commits them first, so the files end as one
/// rewrite after the other would leave them.
class RewriteBatch {
 public:
  /// At most `bounds.bytes` of new files and `bounds.files` files wait.
  /// With a `rehearsal`, every rewrite is only rehearsed: it is told to
  /// the rehearsal, and nothing waits.
  explicit RewriteBatch(Dos& dos, const BatchBounds& bounds = {}, Rehearsal* rehearsal = nullptr);
  /// What has not been committed is left as a killed run leaves it (for
  /// the next run to clear): call Commit.
  ~RewriteBatch();
  RewriteBatch(const RewriteBatch&) = delete;
  RewriteBatch& operator=(const RewriteBatch&) = delete;

  /// Takes the locks (a target DOS calls read-only, or that the running
  /// user may not write, ends the program before), runs `build` to fill
  /// the new file (reading the old content under the locks, if it wants)
  /// and keeps it for Commit; when `build` returns false the target is
  /// left as it is, the new file removed and the locks given back at once. `then` runs after the
  /// new file is in place and on the disk (not when the build declined). A
  /// failure ends the program at the place of the caller, each step with
  /// its own pair.
  void Add(const Rewrite& how, const std::function<bool(NewFile&)>& build, std::function<void()> then = {},
           const std::source_location& where = std::source_location::current());
  /// Puts every waiting new file in its place, and pushes to the disk the
  /// directories of the files that were deleted after their rewrites
  /// (Deleted): a committed batch leaves nothing that a power failure could
  /// bring back.
  void Commit();
  /// Tells that what followed a rewrite deleted `name`: the deletion goes
  /// to the disk with the next flush (fsync) of its directory, at the
  /// latest at Commit.
  void Deleted(const DosName& name, const std::source_location& where = std::source_location::current());

 private:
  // Commits the `count` oldest waiting rewrites; with `start_next`, the
  // rest start to the disk as soon as those are in place, before their
  // locks go back and what comes after them runs.
  void CommitOldest(size_t count, bool start_next);
  // Starts every built file that is not yet on its way to the disk.
  void StartWriting();
  // Keeps in the rewrite's backup the old entries of its target (as it
  // was read) and of the files its build read.
  void KeepOld(const Rewrite& how, const platform::FileVersion& read, const NewFile& file,
               const std::source_location& where);

  struct Pending {
    Rewrite how;
    std::unique_ptr<NewFile> file;
    std::function<void()> then;
    platform::FileVersion read;      // the target as it was before the build
    std::vector<std::string> hosts;  // the host paths of its target and its lock files
  };

  Dos& dos_;
  uint64_t max_bytes_;
  size_t max_files_;
  Rehearsal* rehearsal_;
  std::vector<Pending> pending_;
  size_t writing_ = 0;  // the oldest pending ones whose files go to the disk
  // Host directories whose deletions are not yet on the disk, with a name
  // deleted in each.
  std::map<std::string, DosName> deleted_in_;
  std::unique_ptr<platform::Dos::BeforeFailure> before_failure_;
};

/// One rewrite on its own: a batch of one, committed at once (or only
/// rehearsed, with a `rehearsal`).
void RewriteFile(Dos& dos, const Rewrite& how, const std::function<bool(NewFile&)>& build,
                 const std::source_location& where = std::source_location::current(), Rehearsal* rehearsal = nullptr);

}  // namespace kit
