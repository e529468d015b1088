#include "dos/dos_error.h"

#include <cerrno>

namespace platform {
namespace {

struct ErrnoMapping {
  int err;
  DosError dos;
};

// Every errno the host gives that has a DOS number of its own; EIO, the
// device's failure, is a read or a write fault by what failed.
constexpr ErrnoMapping kMappings[] = {
    {0, DosError::kOk},
    {ENOENT, DosError::kFileNotFound},
    {ENOTDIR, DosError::kPathNotFound},
    {ENAMETOOLONG, DosError::kPathNotFound},
    {ELOOP, DosError::kPathNotFound},
    {EMFILE, DosError::kTooManyOpenFiles},
    {ENFILE, DosError::kTooManyOpenFiles},
    {EACCES, DosError::kAccessDenied},
    {EPERM, DosError::kAccessDenied},
    {EEXIST, DosError::kAccessDenied},
    {EISDIR, DosError::kAccessDenied},
    {ENOTEMPTY, DosError::kAccessDenied},
    {ETXTBSY, DosError::kAccessDenied},
    {EBADF, DosError::kInvalidHandle},
    {ENOSPC, DosError::kDiskWriteError},
    {EDQUOT, DosError::kDiskWriteError},
    {EFBIG, DosError::kDiskWriteError},
    {EROFS, DosError::kWriteProtected},
};

}  // namespace

DosError DosErrorFromErrno(int err, IoKind kind) {
  if (err == EIO) return kind == IoKind::kRead ? DosError::kReadFault : DosError::kWriteFault;
  for (const ErrnoMapping& m : kMappings) {
    if (m.err == err) return m.dos;
  }
  return DosError::kGeneralFailure;
}

}  // namespace platform
