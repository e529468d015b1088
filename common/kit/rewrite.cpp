#include "kit/rewrite.h"

#include <algorithm>
#include <utility>

#include "kit/backup.h"

namespace kit {
namespace {

// The steps of a rewrite, each a failing place of its own at the caller.
enum Step { kCreate = 1, kWrite, kCommit, kClose, kReplace, kDiscard, kDirectory, kLockAlone, kKeep, kKept };

// Gives back the locks of a rewrite, in the order it asks for.
void ReleaseLocks(Dos& dos, const Rewrite& how) {
  if (how.release_in_order) {
    for (const DosName& lock : how.locks) ReleaseLock(dos, lock);
  } else {
    for (auto it = how.locks.rbegin(); it != how.locks.rend(); ++it) ReleaseLock(dos, *it);
  }
}

}  // namespace

// A dropped file is never made, but the refusal its making would meet is
// met all the same.
void NewFile::Create() {
  if (sibling_.host.empty() && !looked_) {
    const DosError err = dropped_ ? dos_.replace().MayCreateSibling(target_)
                                  : dos_.replace().CreateSibling(target_, access_of_, content_from_, &sibling_);
    if (sibling_.handle >= 0) handle_ = platform::DosHandle(dos_.files(), std::exchange(sibling_.handle, -1));
    looked_ = dropped_;
    FailOnError(dos_, err, Doing{"Making the new file for", target_}, where_, kCreate);
  }
}

void NewFile::ContentFrom(const platform::DosHandle& source) {
  content_from_ = source.fd();
  Create();
  content_from_ = -1;
}

void NewFile::Write(std::string_view bytes) {
  buf_ += bytes;
  size_ += bytes.size();
  if (buf_.size() >= kBlock) Flush();
}

void NewFile::WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

uint8_t* NewFile::Append(size_t n) {
  if (buf_.size() + n > kBlock && !buf_.empty()) Flush();
  const size_t at = buf_.size();
  buf_.resize(at + n);
  size_ += n;
  return reinterpret_cast<uint8_t*>(buf_.data() + at);
}

void NewFile::Flush() {
  Create();
  if (buf_.empty() || dropped_) {
    buf_.clear();
    return;
  }
  FailOnError(dos_, dos_.files().Write(handle_.fd(), buf_.data(), buf_.size()),
              Doing{"Writing the new file for", target_}, where_, kWrite);
  buf_.clear();
}

// A file that waits for its commit keeps no buffer: a batch holds many.
void NewFile::Finish() {
  Flush();
  std::string().swap(buf_);
}

void NewFile::StartWriteback() { dos_.files().StartWriteback(handle_.fd()); }

void NewFile::Sync(Dos& dos, const std::vector<NewFile*>& files) {
  std::vector<int> handles;
  for (const NewFile* file : files) handles.push_back(file->handle_.fd());
  std::vector<DosError> errs;
  dos.files().CommitEach(handles, &errs);
  for (size_t i = 0; i < files.size(); ++i) {
    FailOnError(dos, errs[i], Doing{"Pushing to the disk the new file for", files[i]->target_}, files[i]->where_,
                kCommit);
  }
  for (NewFile* file : files) {
    FailOnError(dos, file->handle_.Close(), Doing{"Closing the new file for", file->target_}, file->where_, kClose);
  }
}

void NewFile::Replace(const platform::FileVersion& read) {
  const DosError err = dos_.replace().ReplaceWithSibling(sibling_, target_, read);
  FailOnError(dos_, err, Doing{"Replacing", target_}, where_, kReplace);
}

void NewFile::Discard() {
  if (sibling_.host.empty()) return;
  if (handle_.is_open()) FailOnError(dos_, handle_.Close(), Doing{"Closing the new file for", target_}, where_, kClose);
  FailOnError(dos_, dos_.replace().RemoveSibling(sibling_), Doing{"Removing the new file for", target_}, where_,
              kDiscard);
}

void NewFile::SyncDirectories(Dos& dos, const std::vector<NewFile*>& files) {
  std::vector<platform::HostDirRef> dirs;
  for (const NewFile* file : files) dirs.push_back(file->directory_handle());
  std::vector<DosError> errs;
  dos.files().SyncDirectories(dirs, &errs);
  for (size_t i = 0; i < files.size(); ++i) {
    FailOnError(dos, errs[i], Doing{"Pushing to the disk the directory of", files[i]->target_}, files[i]->where_,
                kDirectory);
  }
}

RewriteBatch::RewriteBatch(Dos& dos, const BatchBounds& bounds, Rehearsal* rehearsal)
    : dos_(dos), max_bytes_(bounds.bytes), max_files_(bounds.files), rehearsal_(rehearsal) {}

RewriteBatch::~RewriteBatch() = default;

void RewriteBatch::Add(const Rewrite& how, const std::function<bool(NewFile&)>& build, std::function<void()> then,
                       const std::source_location& where) {
  // DOS refuses to create over a read-only file, and the host over one the
  // running user may not write: say so before anything is locked or
  // written.
  // (What else the look-up finds is for the steps below to meet.)
  if (dos_.files().MayReplace(how.target) == DosError::kAccessDenied) {
    FailOnError(dos_, DosError::kAccessDenied, Doing{"Replacing", how.target}, where, kCreate);
  }
  // A rewrite of a file that a waiting one rewrites, or under a lock that
  // a waiting one holds, comes after it as one rewrite after the other: what
  // waits is committed first, so that this one reads its content and takes
  // its lock.
  std::vector<std::string> hosts;
  for (const DosName& name : [&] {
         std::vector<DosName> names = {how.target};
         for (const DosName& lock : how.locks) names.push_back(LockName(lock));
         return names;
       }()) {
    std::string host;
    if (dos_.files().HostPath(name, &host) == DosError::kOk) hosts.push_back(host);
  }
  const bool after_waiting = std::any_of(pending_.begin(), pending_.end(), [&](const Pending& p) {
    return std::any_of(p.hosts.begin(), p.hosts.end(),
                       [&](const std::string& h) { return std::find(hosts.begin(), hosts.end(), h) != hosts.end(); });
  });
  if (after_waiting) {
    StartWriting();
    CommitOldest(pending_.size(), false);
  }
  for (size_t i = 0; i < how.locks.size(); ++i) {
    if (rehearsal_) {
      // A rehearsal only looks: at the target that must be there, and at
      // what stands at each lock's name, which a run waits for or removes.
      if (i == 0 && how.require_target && !FileExists(dos_, how.locks[i])) RequireFile(dos_, how.locks[i]);
      const platform::LockLook look = LookAtLock(dos_, how.locks[i]);
      if (look.verdict != platform::LockLook::kGone) rehearsal_->AtLock(LockName(how.locks[i]), look);
    } else if (i == 0 && how.require_target) {
      RequireFile(dos_, how.locks[i]);
    } else {
      AcquireLock(dos_, how.locks[i]);
    }
  }

  // The target as the build finds it: what replaces it must be made from
  // this very content.
  platform::FileVersion read;
  FailOnError(dos_, dos_.files().VersionOf(how.target, &read), Doing{"Looking up", how.target}, where, kReplace);
  const DosName& access_of = how.access_of.text().empty() ? how.target : how.access_of;
  if (rehearsal_) {
    NewFile dropped(dos_, how.target, where, NewFile::Dropped{});
    if (!build(dropped)) return;
    dropped.Finish();
    KeepOld(how, read, dropped, where);
    rehearsal_->WouldReplace(how.target, dropped.size());
    return;
  }
  auto file = std::make_unique<NewFile>(dos_, how.target, access_of, where);
  if (!build(*file)) {
    // Nothing to put in place: the locks go back now, not with the batch's
    // next group, so that nobody waits for a rewrite that is not made.
    file->Discard();
    ReleaseLocks(dos_, how);
    return;
  }
  file->Finish();
  KeepOld(how, read, *file, where);
  pending_.push_back(Pending{how, std::move(file), std::move(then), read, std::move(hosts)});
  if (!before_failure_) before_failure_ = std::make_unique<platform::Dos::BeforeFailure>(dos_, [this] { Commit(); });
  // Half the bounds built: the group on its way to the disk (its writeback
  // started) is committed, and the one just built starts.
  uint64_t building = 0;
  for (size_t i = writing_; i < pending_.size(); ++i) building += pending_[i].file->size();
  if (building >= max_bytes_ / 2 || pending_.size() - writing_ >= max_files_ / 2) CommitOldest(writing_, true);
}

void RewriteBatch::KeepOld(const Rewrite& how, const platform::FileVersion& read, const NewFile& file,
                           const std::source_location& where) {
  if (how.backup == nullptr) return;
  if (read.exists) how.backup->Keep(how.target, read, where, kKeep);
  for (const NewFile::Old& old : file.keep_old_) how.backup->Keep(old.name, old.read, where, kKeep, old.changed);
}

void RewriteBatch::StartWriting() {
  for (size_t i = writing_; i < pending_.size(); ++i) {
    pending_[i].file->StartWriteback();
  }
  writing_ = pending_.size();
}

void RewriteBatch::Commit() {
  StartWriting();
  CommitOldest(pending_.size(), false);
  before_failure_.reset();
  std::vector<DosError> errs;
  for (const auto& [dir, name] : deleted_in_) errs.push_back(dos_.files().SyncDirectoryOf(name));
  deleted_in_.clear();
  for (const DosError err : errs) FailOnError(dos_, err, std::source_location::current(), kDirectory);
}

void RewriteBatch::Deleted(const DosName& name, const std::source_location& where) {
  std::string dir;
  FailOnError(dos_, dos_.files().HostDirectoryOf(name, &dir), Doing{"Looking up", name}, where, kDirectory);
  deleted_in_.emplace(dir, name);
}

void RewriteBatch::CommitOldest(size_t count, bool start_next) {
  std::vector<Pending> batch(std::make_move_iterator(pending_.begin()),
                             std::make_move_iterator(pending_.begin() + static_cast<ptrdiff_t>(count)));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(count));
  writing_ -= std::min(writing_, count);
  // A failure in this commit ends the program with it; what still waits
  // behind is committed first only when this group is through.
  before_failure_.reset();
  // Every new file on the disk first, then each in its place, then each
  // directory once: the renames of one directory share one wait.
  std::vector<NewFile*> files;
  for (Pending& p : batch) {
    files.push_back(p.file.get());
  }
  NewFile::Sync(dos_, files);
  // What the group keeps is on the disk before the first of its files
  // takes its place.
  std::vector<Backup*> backups;
  for (Pending& p : batch) {
    if (p.how.backup != nullptr && std::find(backups.begin(), backups.end(), p.how.backup) == backups.end()) {
      backups.push_back(p.how.backup);
      p.how.backup->MakeDurable(p.file->where(), kKept);
    }
  }
  // A lock that another program has come to believe it holds as well (its
  // twin in another case, made since) keeps everything of the group from
  // its place: the last look before the first rename.
  for (Pending& p : batch) {
    for (const DosName& lock : p.how.locks) CheckLockAlone(dos_, lock, p.file->where(), kLockAlone);
  }
  std::vector<NewFile*> one_per_directory;
  for (Pending& p : batch) {
    p.file->Replace(p.read);
    const std::string dir = p.file->directory();
    if (std::none_of(one_per_directory.begin(), one_per_directory.end(),
                     [&](const NewFile* f) { return f->directory() == dir; })) {
      one_per_directory.push_back(p.file.get());
    }
  }
  NewFile::SyncDirectories(dos_, one_per_directory);
  for (const NewFile* file : one_per_directory) deleted_in_.erase(file->directory());
  if (start_next) StartWriting();
  for (Pending& p : batch) {
    ReleaseLocks(dos_, p.how);
    if (p.then) p.then();
  }
  if (!pending_.empty()) {
    before_failure_ = std::make_unique<platform::Dos::BeforeFailure>(dos_, [this] { Commit(); });
  }
}

void RewriteFile(Dos& dos, const Rewrite& how, const std::function<bool(NewFile&)>& build,
                 const std::source_location& where, Rehearsal* rehearsal) {
  RewriteBatch batch(dos, {}, rehearsal);
  batch.Add(how, build, {}, where);
  batch.Commit();
}

}  // namespace kit
