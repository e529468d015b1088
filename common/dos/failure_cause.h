// Why a call of the file services failed, as a look at its file tells it
// now (DosFiles::Diagnose): the cause in words, for the note that follows
// a runtime error line, and its kind, which is what the program's word on
// what to do goes by (kit/failure_note.h).
#pragma once

#include <string>

#include "dos/dos_error.h"
#include "dos/dos_files.h"

namespace platform {

struct FailureCause {
  enum Kind {
    // A path that leads nowhere (kPathNotFound).
    kTooLong,       // longer than DOS takes
    kNotDos,        // DOS cannot name it
    kNoDrive,       // its drive stands for no host directory (DOS_DRIVE_x not set)
    kFileInTheWay,  // a file stands where a directory of its path should be
    kNoDirectory,   // a directory of its path is missing
    kNoPath,        // anything else DOS did not find
    // An access refused (kAccessDenied).
    kPipe,
    kDevice,
    kSpecial,  // a socket or another special entry
    kDirectory,
    kReadOnly,            // DOS calls it read-only
    kUserMayNotWrite,     // the host does not let the running user write it
    kDirectoryRefuses,    // the running user may not make or remove files in its directory
    kRefused,             // the host refused it for another reason
    kGoneMeanwhile,       // kFileNotFound where the file stands now
    kNoFile,              // kFileNotFound
    kTooManyOpenFiles,    // kTooManyOpenFiles
    kChangedMeanwhile,    // kFileChanged: another program changed it
    kForeignLink,         // kForeignLink: another user's link on its way, which root does not follow
    kTooShort,            // kDiskReadError: too short for a whole record
    kDiskFull,            // kDiskWriteError: no room, or a limit of the file size or the quota
    kReadOnlyFileSystem,  // kWriteProtected
    kWriteFault,
    kReadFault,
    kSystemFailure,  // kGeneralFailure
    kNotOpen,        // anything else: the file was not open
  };
  Kind kind = kNotOpen;
  std::string words;  // "it is read-only"
};

/// Why `err` was met at the file that a look found as `d`.
FailureCause CauseOf(DosError err, const DosFiles::Diagnosis& d);

/// The first directory of the way that is missing (kNoDirectory), by its
/// DOS name, with its host path in brackets when it has one:
/// "C:\LORD (/srv/bbs/LORD)".
std::string MissingDirectory(const DosFiles::Diagnosis& d);

}  // namespace platform
