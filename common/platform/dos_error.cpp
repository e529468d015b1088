#include "platform/dos_error.h"

#include <cerrno>

namespace platform {

DosError DosErrorFromErrno(int err, IoKind kind) {
  switch (err) {
    case 0:
      return DosError::kOk;
    case ENOENT:
      return DosError::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosError::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosError::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case ENOTEMPTY:
    case ETXTBSY:
      return DosError::kAccessDenied;
    case EBADF:
      return DosError::kInvalidHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DosError::kDiskWriteError;
    case EROFS:
      return DosError::kWriteProtected;
    case EIO:
      return kind == IoKind::kRead ? DosError::kReadFault : DosError::kWriteFault;
    default:
      return DosError::kGeneralFailure;
  }
}

}  // namespace platform
