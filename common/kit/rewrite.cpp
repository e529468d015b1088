#include "kit/rewrite.h"

namespace kit {
namespace {

// The steps of a rewrite, each a failing place of its own at the caller.
enum Step { kCreate = 1, kWrite, kCommit, kClose, kReplace, kDiscard };

}  // namespace

NewFile::~NewFile() {
  if (sibling_.handle >= 0) (void)dos_.files().Close(sibling_.handle);
}

void NewFile::Create() {
  if (sibling_.handle < 0 && sibling_.host.empty()) {
    FailOnError(dos_, dos_.files().CreateSibling(target_, &sibling_), where_, kCreate);
  }
}

void NewFile::Write(std::string_view bytes) {
  buf_ += bytes;
  if (buf_.size() >= kBlock) Flush();
}

void NewFile::WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void NewFile::Flush() {
  Create();
  if (buf_.empty()) return;
  FailOnError(dos_, dos_.files().Write(sibling_.handle, buf_.data(), buf_.size()), where_, kWrite);
  buf_.clear();
}

void NewFile::Commit() {
  Flush();
  platform::DosFiles& files = dos_.files();
  FailOnError(dos_, files.Commit(sibling_.handle), where_, kCommit);
  const int handle = sibling_.handle;
  sibling_.handle = -1;
  FailOnError(dos_, files.Close(handle), where_, kClose);
  FailOnError(dos_, files.ReplaceWithSibling(sibling_, target_), where_, kReplace);
}

void NewFile::Discard() {
  if (sibling_.host.empty()) return;
  platform::DosFiles& files = dos_.files();
  const int handle = sibling_.handle;
  sibling_.handle = -1;
  FailOnError(dos_, files.Close(handle), where_, kClose);
  FailOnError(dos_, files.RemoveSibling(sibling_), where_, kDiscard);
}

void RewriteFile(Dos& dos, const Rewrite& how, const std::function<bool(NewFile&)>& build,
                 const std::source_location& where) {
  // DOS refuses to create over a read-only file: say so before anything is
  // locked or written.
  platform::DosFileInfo info;
  if (dos.files().GetAttributes(how.target, &info) == DosError::kOk && info.read_only && !info.is_dir) {
    FailOnError(dos, DosError::kAccessDenied, where, kCreate);
  }
  for (size_t i = 0; i < how.locks.size(); ++i) {
    if (i == 0 && how.require_target) {
      RequireFile(dos, how.locks[i]);
    } else {
      AcquireLock(dos, how.locks[i]);
    }
  }

  // A program that ends in the middle leaves the new file for the next run
  // of the same rewrite to clear.
  NewFile out(dos, how.target, where);
  if (build(out)) {
    out.Commit();
  } else {
    out.Discard();
  }

  if (how.release_in_order) {
    for (const DosName& lock : how.locks) ReleaseLock(dos, lock);
  } else {
    for (auto it = how.locks.rbegin(); it != how.locks.rend(); ++it) ReleaseLock(dos, *it);
  }
}

}  // namespace kit
