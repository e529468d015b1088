#include "platform/dos_error.h"

#include <cerrno>

namespace platform {

DosError DosErrorFromErrno(int err, IoKind kind) {
  switch (err) {
    case 0:
      return kOk;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case ENOTEMPTY:
    case ETXTBSY:
      return kAccessDenied;
    case EBADF:
      return kInvalidHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    case EROFS:
      return kWriteProtected;
    case EIO:
      return kind == IoKind::kRead ? kReadFault : kWriteFault;
    default:
      return kGeneralFailure;
  }
}

}  // namespace platform
