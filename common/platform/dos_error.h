// DOS error numbers, as the programs report them in their runtime error
// line, and the one place that turns a host errno into one of them.
#pragma once

namespace platform {

using DosError = int;

inline constexpr DosError kOk = 0;
inline constexpr DosError kFileNotFound = 2;
inline constexpr DosError kPathNotFound = 3;
inline constexpr DosError kTooManyOpenFiles = 4;
inline constexpr DosError kAccessDenied = 5;
inline constexpr DosError kInvalidHandle = 6;
inline constexpr DosError kDiskReadError = 100;   // a record read came up short
inline constexpr DosError kDiskWriteError = 101;  // a write stored fewer bytes (disk full)
inline constexpr DosError kFileExists = 80;  // creating a new file over an old one
inline constexpr DosError kFileNotOpen = 103;
inline constexpr DosError kFileNotOpenForInput = 104;
inline constexpr DosError kFileNotOpenForOutput = 105;
inline constexpr DosError kWriteProtected = 150;  // 150 + critical-error code 0
inline constexpr DosError kWriteFault = 160;      // 150 + 10
inline constexpr DosError kReadFault = 161;       // 150 + 11
inline constexpr DosError kGeneralFailure = 162;  // 150 + 12

enum class IoKind { kRead, kWrite, kOther };

/// The DOS error number for a failed host call. `kind` tells a failed read
/// from a failed write for the device errors; 0 maps to kOk.
DosError DosErrorFromErrno(int err, IoKind kind);

}  // namespace platform
