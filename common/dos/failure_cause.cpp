#include "dos/failure_cause.h"

#include "dos/cp437.h"

namespace platform {
namespace {

using Diagnosis = DosFiles::Diagnosis;
using Cause = FailureCause;

Cause PathCause(const Diagnosis& d) {
  switch (d.kind) {
    case Diagnosis::kTooLong: return {Cause::kTooLong, "the name is longer than the 79 characters DOS takes"};
    case Diagnosis::kNotDos:
      return {Cause::kNotDos, "DOS cannot name it (a character DOS refuses, or a drive letter that is none)"};
    case Diagnosis::kNoDrive: {
      const char letter = static_cast<char>('A' + d.drive);
      return {Cause::kNoDrive, std::string("drive ") + letter + ": stands for no host directory, because DOS_DRIVE_" +
                                   letter + " is not set"};
    }
    case Diagnosis::kNoDirectory:
      if (d.file_in_the_way) return {Cause::kFileInTheWay, MissingDirectory(d) + " is a file, not a directory"};
      return {Cause::kNoDirectory, "there is no directory " + MissingDirectory(d)};
    default: return {Cause::kNoPath, "DOS found no such path"};
  }
}

Cause AccessCause(const Diagnosis& d) {
  switch (d.kind) {
    case Diagnosis::kPipe: return {Cause::kPipe, "it is a named pipe, not a file"};
    case Diagnosis::kDevice: return {Cause::kDevice, "it is a device, not a file"};
    case Diagnosis::kOther: return {Cause::kSpecial, "it is a socket or another special entry, not a file"};
    case Diagnosis::kDirectory: return {Cause::kDirectory, "it is a directory, not a file"};
    case Diagnosis::kFile:
      if (d.read_only) return {Cause::kReadOnly, "it is read-only"};
      if (d.user_may_not_write) return {Cause::kUserMayNotWrite, "the running user may not write it"};
      break;
    default: break;
  }
  if (!d.dir_writable) {
    return {Cause::kDirectoryRefuses, "the running user may not make or remove files in its directory"};
  }
  return {Cause::kRefused, "the system refused the access"};
}

}  // namespace

std::string MissingDirectory(const Diagnosis& d) {
  return Shown(d.missing) + (d.missing_host.empty() ? "" : " (" + d.missing_host + ")");
}

FailureCause CauseOf(DosError err, const Diagnosis& d) {
  switch (err) {
    case DosError::kFileNotFound:
      if (d.kind == Diagnosis::kFile) return {Cause::kGoneMeanwhile, "it was gone at the moment the program needed it"};
      return {Cause::kNoFile, "there is no such file"};
    case DosError::kPathNotFound: return PathCause(d);
    case DosError::kTooManyOpenFiles: return {Cause::kTooManyOpenFiles, "too many files are open"};
    case DosError::kAccessDenied: return AccessCause(d);
    case DosError::kFileChanged:
      return {Cause::kChangedMeanwhile,
              "another program changed it while this one made its new content, so it is left as the other wrote it"};
    case DosError::kForeignLink:
      return {Cause::kForeignLink,
              "a symbolic link of another user stands on its way, and a program run by root follows none"};
    case DosError::kDiskReadError: return {Cause::kTooShort, "it is too short for a whole record"};
    case DosError::kDiskWriteError:
      return {Cause::kDiskFull,
              "the disk is full, or a limit of the file size (ulimit -f) or of the disk quota was reached"};
    case DosError::kWriteProtected: return {Cause::kReadOnlyFileSystem, "the file system is read-only"};
    case DosError::kWriteFault: return {Cause::kWriteFault, "the disk reported a write fault"};
    case DosError::kReadFault: return {Cause::kReadFault, "the disk reported a read fault"};
    case DosError::kGeneralFailure: return {Cause::kSystemFailure, "the system reported a failure of its own"};
    default: return {Cause::kNotOpen, "the file was not open"};
  }
}

}  // namespace platform
