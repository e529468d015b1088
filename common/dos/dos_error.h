// DOS error numbers, as the programs report them in their runtime error
// line and exit code, and the one place that turns a host errno into one
// of them. A DOS error is a type of its own: an errno cannot pass for one.
#pragma once

namespace platform {

enum class DosError : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,  // a read-only file, a directory, anything but a regular file
  kInvalidHandle = 6,
  kFileExists = 80,       // creating a new file where an entry already is
  kDiskReadError = 100,   // a record read came up short
  kDiskWriteError = 101,  // a write stored fewer bytes (disk full)
  kFileNotOpen = 103,
  kWriteProtected = 150,  // 150 + critical-error code 0
  kWriteFault = 160,      // 150 + 10
  kReadFault = 161,       // 150 + 11
  kGeneralFailure = 162,  // 150 + 12
  // Refusals DOS never had to make, reported as access denied (5): a name
  // that two host entries answer to (they differ in case only), a file
  // that changed while the program worked from its content, and a
  // symbolic link of another user on the way to a name, which a program
  // run by root does not follow.
  kNameTwins = 0x100 | 5,
  kFileChanged = 0x200 | 5,
  kForeignLink = 0x300 | 5,
};

/// The number as the program reports it: its exit code.
constexpr int Number(DosError err) { return static_cast<int>(err) & 0xFF; }
/// A refusal of a look-up that the file services explain in a note of
/// their own (DosFiles::TakeNote), naming the entries that caused it.
constexpr bool ExplainedRefusal(DosError err) { return err == DosError::kNameTwins || err == DosError::kForeignLink; }

enum class IoKind { kRead, kWrite, kOther };

/// The DOS error for a failed host call. `kind` tells a failed read from a
/// failed write for the device errors; 0 gives kOk.
[[nodiscard]] DosError DosErrorFromErrno(int err, IoKind kind);

}  // namespace platform
