// The one way the kit changes a file that holds data: the new content is
// built whole in a new file beside the old one, pushed to the disk and put
// in the old one's place in one step, under the lock files it is handed.
// A crash, a kill, a full disk or a power failure at any moment leaves the
// target with its old or its new content, never a mix or nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "kit/files.h"

namespace kit {

/// Where a rewrite's new content goes. Text reaches the file in large
/// blocks: nobody reads it before it is complete.
class NewFile {
 public:
  /// `spare`, when given, hands over a spare file to make the new file
  /// of, or an empty one.
  NewFile(Dos& dos, const DosName& target, const std::source_location& where,
          std::function<platform::SpareFile()> spare = {})
      : dos_(dos), target_(target), where_(where), spare_(std::move(spare)) {}
  /// A run that ends in the middle gives the handle back unwritten.
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  /// Appends bytes as they are (a record, a part of a line).
  void Write(std::string_view bytes);
  /// Appends `text` and CR LF.
  void WriteLn(std::string_view text);
  /// Room for `n` more bytes at the end, to be filled before the next call.
  uint8_t* Append(size_t n);

  /// Sends what is buffered and cuts off what a spare held beyond it. The
  /// file is made at the first block or here: a build that fails before it
  /// has written anything leaves nothing.
  void Finish();
  /// Starts pushing the file to the disk, not waiting for it.
  void StartWriteback();
  /// Waits until each file is on the disk, the waits overlapping, and
  /// gives the handles back. A failure ends the program at the place of
  /// the first file, in this order, that failed.
  static void Sync(Dos& dos, const std::vector<NewFile*>& files);

  /// Puts the synced file in the target's place; the change is on the
  /// disk once SyncDirectories has run for this file or another beside it.
  void Replace();
  /// Pushes the entries of each file's directory to the disk, as Sync does
  /// it for the files.
  static void SyncDirectories(Dos& dos, const std::vector<NewFile*>& files);
  /// Removes what was made of the file.
  void Discard();
  /// The bytes written so far.
  uint64_t size() const { return size_; }
  /// True when the file was made of a spare, in room already taken.
  bool reused() const { return sibling_.reused; }
  /// The host directory the file lies in (empty before it is made).
  std::string directory() const { return sibling_.directory(); }

 private:
  static constexpr size_t kBlock = 256 * 1024;

  void Create();
  void Flush();

  Dos& dos_;
  DosName target_;
  std::source_location where_;
  std::function<platform::SpareFile()> spare_;
  platform::SiblingFile sibling_;
  std::string buf_;
  uint64_t size_ = 0;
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
};

/// How much of a batch's new files waits for the disk together.
struct BatchBounds {
  uint64_t bytes = 64 << 20;
  size_t files = 64;
};

/// Rewrites that share their waits for the disk (a group commit): each is
/// built at once and its new file starts on its way to the disk; a commit
/// then waits for a group of them, puts each in its target's place, pushes
/// each directory to the disk once, gives the locks back and runs what
/// each rewrite wants done after it. Rewrites are committed in the order
/// they were added, in two stages: the files of one group go to the disk
/// while the next group is built, and the group is committed before the
/// next one starts to the disk (a file system that orders data before its
/// journal makes a commit wait for every file already on its way). The
/// waiting files take at most the batch's bounds. Each target still holds its old or its
/// new content at every moment, and each new file is on the disk before it
/// replaces the old one. A runtime failure while rewrites wait commits them
/// first, so the files end as one rewrite after the other would leave them.
class RewriteBatch {
 public:
  /// At most `bounds.bytes` of new files and `bounds.files` files wait.
  explicit RewriteBatch(Dos& dos, const BatchBounds& bounds = {});
  /// What has not been committed is left as a killed run leaves it (for
  /// the next run to clear): call Commit.
  ~RewriteBatch();
  RewriteBatch(const RewriteBatch&) = delete;
  RewriteBatch& operator=(const RewriteBatch&) = delete;

  /// Takes the locks (a read-only target ends the program before), runs
  /// `build` to fill the new file (reading the old content under the
  /// locks, if it wants) and keeps it for Commit; when `build` returns false
  /// the target is left as it is and the new file removed at once. `then`
  /// runs after the new file is in place and on the disk (not when the
  /// build declined). A failure ends
  /// the program at the place of the caller, each step with its own pair.
  void Add(const Rewrite& how, const std::function<bool(NewFile&)>& build, std::function<void()> then = {},
           const std::source_location& where = std::source_location::current());
  /// Puts every waiting new file in its place, then deletes the spares.
  void Commit();
  /// Deletes `name` (nothing when it is not there) as far as DOS can tell,
  /// with the answers of a delete; a regular file stays on the host as a
  /// spare, for a later new file of the batch to be made of. Writing over a
  /// file's blocks costs far less than freeing old ones and taking new
  /// ones, where the disk is told of every freed block. The spares and the
  /// waiting new files that took new room stay within the byte bound;
  /// Commit deletes the spares left. A run that ends first leaves them as
  /// they were.
  void Retire(const DosName& name, const std::source_location& where = std::source_location::current());

 private:
  // Commits the `count` oldest waiting rewrites; with `start_next`, the
  // rest start to the disk as soon as those are in place, before their
  // locks go back and what comes after them runs.
  void CommitOldest(size_t count, bool start_next);
  // Starts every built file that is not yet on its way to the disk.
  void StartWriting();
  // Deletes the oldest spares until they and the waiting files fit the
  // bound (all of them, with `all`).
  void DropSpares(bool all);

  struct Pending {
    Rewrite how;
    std::unique_ptr<NewFile> file;
    std::function<void()> then;
  };

  Dos& dos_;
  uint64_t max_bytes_;
  size_t max_files_;
  std::vector<Pending> pending_;
  size_t writing_ = 0;  // the oldest pending ones whose files go to the disk
  struct Spare {
    platform::SpareFile file;
    std::source_location where;  // of the Retire that kept it
  };
  std::deque<Spare> spares_;  // oldest first
  std::unique_ptr<platform::Dos::BeforeFailure> before_failure_;
};

/// One rewrite on its own: a batch of one, committed at once.
void RewriteFile(Dos& dos, const Rewrite& how, const std::function<bool(NewFile&)>& build,
                 const std::source_location& where = std::source_location::current());

}  // namespace kit
