// Where a kit program starts, found before anything is touched: the DOS
// names of its own directory and of the current directory, or the message
// that says why DOS cannot use them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dos/dos_path.h"

namespace platform {

/// Where a program starts, as DOS names it.
struct StartPlace {
  std::string program_path;  // the running program's full DOS path
  DosPath cwd;               // the current directory
  DriveMap drives;           // the host directory of each drive
  /// True when the program only reports (its report option was given):
  /// no terminal is needed, and nothing is changed.
  bool report = false;
};

/// The DOS names of the running program `exe` (a host path) and of the
/// current directory `host_cwd` (nullopt when the host cannot tell it), or
/// the message that says why DOS cannot use them. `room` is the length of
/// the longest name the program puts under its own directory, which must
/// still fit DOS's limit. A current directory on no drive is taken as the
/// program's own.
std::variant<StartPlace, std::string> FindStartPlace(const char* name, const DriveMap& drives, const std::string& exe,
                                                     const std::optional<std::string>& host_cwd, size_t room);

/// What a program tells about itself on its command line.
struct ProgramInfo {
  const char* name;     // "setup"
  const char* version;  // "1.5"
  const char* purpose;  // what --help says the program does, a paragraph
  size_t room;          // the longest name it puts under its own directory
  /// The option that makes it report instead of run ("--status"), and what
  /// --help says of it.
  const char* report_option;
  const char* report_purpose;
  /// What --help says of the files the program works on, after the
  /// sentence on its own directory.
  const char* files = "Each game n keeps its files in Korv<n> there.";
  /// What --help says exit code 0 means.
  const char* done = "done";
};

/// What the host shows a program before it starts.
struct HostView {
  std::function<const char*(const char*)> getenv;
  bool stdin_is_tty = true;
  bool stdout_is_tty = true;
  std::string exe;                 // the running program's host path
  std::optional<std::string> cwd;  // nullopt when the host cannot tell it
  /// What `path` is: 'd' a directory, 'f' anything else, 0 nothing.
  std::function<char(const std::string&)> kind;
  /// Reads the regular file `path` whole into `*bytes`: 0, or the errno
  /// that says why not (EISDIR for a directory, EINVAL for anything else
  /// that is no regular file, EFBIG for one larger than kMaxConfigBytes).
  std::function<int(const std::string& path, std::string* bytes)> read_file;
};

/// The largest DOSBox configuration read; DOSBox's own are a few KiB.
inline constexpr size_t kMaxConfigBytes = size_t{1} << 20;

/// Where DOSBox keeps its own configuration for the user whose home is
/// `home` (nullopt when HOME is not set): DOSBox 0.74-3's in ~/.dosbox
/// (it ignores XDG_CONFIG_HOME), then DOSBox Staging's under
/// `xdg_config_home` (when absolute) or ~/.config.
std::vector<std::string> DosboxConfigPlaces(const std::optional<std::string>& home,
                                            const std::optional<std::string>& xdg_config_home);

/// The drives as the program sees them: the mounts of the DOSBox
/// configuration that DOSBOX_CONF names, or else of the one configuration
/// found in DosboxConfigPlaces (when exactly one is there); then each
/// DOS_DRIVE_x that is set, which wins for its own letter only. A
/// configuration found and not read is told among the map's notes, with
/// why. C: is the host's / only when no configuration is read and
/// DOS_DRIVE_C is not set. The message when a configuration to read cannot
/// be read: DOSBOX_CONF's, or DOSBox's own without DOS_DRIVE_C (with it,
/// the program can start, and the file is told as not read).
std::variant<DriveMap, std::string> FindDrives(const char* name, const HostView& host);

/// A program's answer that ends it before it starts: what goes to standard
/// output and standard error, and its exit code.
struct EarlyEnd {
  int code;
  std::string out;
  std::string err;
};

/// The exit codes of a program that does not start.
inline constexpr int kCannotStart = 1;
inline constexpr int kBadArgument = 2;

/// Settles the command line and the place before anything is touched:
/// --help (or -h) and --version answer and end (code 0, no terminal
/// needed), the report option asks for a report (no terminal needed), any
/// other argument ends with kBadArgument; a drive variable that names no
/// directory, a DOSBox configuration that cannot be read (FindDrives),
/// standard input or output that is no terminal, or a place DOS cannot use
/// ends with kCannotStart. Otherwise where the program starts.
std::variant<StartPlace, EarlyEnd> PrepareStart(const ProgramInfo& info, const std::vector<std::string>& args,
                                                const HostView& host);

}  // namespace platform
