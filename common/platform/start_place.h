// Where a kit program starts, found before anything is touched: the DOS
// names of its own directory and of the current directory, or the message
// that says why DOS cannot use them.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "platform/dos_path.h"

namespace platform {

/// Where a program starts, as DOS names it.
struct StartPlace {
  std::string program_path;  // the running program's full DOS path
  DosPath cwd;               // the current directory
};

/// The DOS names of the running program `exe` (a host path) and of the
/// current directory `host_cwd` (nullopt when the host cannot tell it), or
/// the message that says why DOS cannot use them. `room` is the length of
/// the longest name the program puts under its own directory, which must
/// still fit DOS's limit. A current directory on no drive is taken as the
/// program's own.
std::variant<StartPlace, std::string> FindStartPlace(const char* name, const DriveMap& drives,
                                                     const std::string& exe,
                                                     const std::optional<std::string>& host_cwd, size_t room);

/// `text` broken at spaces into lines of at most `width` columns, each with
/// its line end.
std::string FitLines(const std::string& text, size_t width = 80);

}  // namespace platform
