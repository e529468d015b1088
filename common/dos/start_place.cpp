#include "dos/start_place.h"

#include <cerrno>
#include <cstring>

#include "dos/cp437.h"
#include "dos/dosbox_conf.h"
#include "dos/printed_lines.h"
#include "dos/report.h"

namespace platform {
namespace {

std::string Utf8Of(const std::string& dos) { return Cp437ToUtf8(dos).value_or(dos); }

// Why a configuration file cannot be read, after its name.
std::string CannotRead(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return "does not exist";
    case EACCES: return "may not be read (permission denied)";
    case EISDIR: return "is a directory";
    case EINVAL: return "is not a regular file";
    case EFBIG: return "is larger than 1 MiB, which no DOSBox configuration is";
    default: return std::string("cannot be read (") + std::strerror(err) + ")";
  }
}

}  // namespace

std::vector<std::string> DosboxConfigPlaces(const std::optional<std::string>& home,
                                            const std::optional<std::string>& xdg_config_home) {
  std::vector<std::string> places;
  if (home) places.push_back(*home + "/.dosbox/dosbox-0.74-3.conf");
  if (xdg_config_home && !xdg_config_home->empty() && (*xdg_config_home)[0] == '/') {
    places.push_back(*xdg_config_home + "/dosbox/dosbox-staging.conf");
  } else if (home) {
    places.push_back(*home + "/.config/dosbox/dosbox-staging.conf");
  }
  return places;
}

std::variant<DriveMap, std::string> FindDrives(const char* name, const HostView& host) {
  const std::string who = std::string(name) + ": ";
  auto set = [&](const char* var) -> std::optional<std::string> {
    const char* value = host.getenv(var);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
  };
  const char* home_value = host.getenv("HOME");
  const std::optional<std::string> home = home_value != nullptr ? std::optional<std::string>(home_value) : std::nullopt;
  const std::optional<std::string> named = set("DOSBOX_CONF");

  // DOSBox started without -conf reads its own configuration, whatever the
  // kit is told of single drives: it is read whenever exactly one of its
  // places holds one, and each DOS_DRIVE_x below wins for its letter only.
  // One that is not read is told, with why.
  const bool c_named = set("DOS_DRIVE_C").has_value();
  DriveMap map;
  std::string file;  // the configuration to read
  std::string why;   // why that one
  const std::vector<std::string> places = DosboxConfigPlaces(home, set("XDG_CONFIG_HOME"));
  std::vector<std::string> found;
  for (const std::string& place : places) {
    if (host.kind(place) != 0) found.push_back(place);
  }
  const std::string unset = "Drive C: is the host's / because DOSBOX_CONF and DOS_DRIVE_C are not set";
  if (named) {
    file = (*named)[0] == '/' || !host.cwd ? *named : *host.cwd + "/" + *named;
    why = "DOSBOX_CONF names it";
    for (const std::string& place : found) {
      if (place != file)
        map.AddNote("DOSBox's own configuration " + place + " is not read: DOSBOX_CONF names " + file + ".");
    }
  } else if (found.size() == 1) {
    file = found[0];
    why = "DOSBox's own; DOSBOX_CONF is not set";
  } else if (found.size() > 1) {
    map.AddNote((c_named ? std::string("DOSBox's own configuration") : unset + " and DOSBox's own configuration") +
                " is in two places, " + found[0] + " and " + found[1] +
                ": the kit reads neither. Set DOSBOX_CONF to the one DOSBox starts with.");
  } else if (places.empty()) {
    map.AddNote(c_named ? std::string("HOME is not set, so DOSBox's own configuration cannot be found.")
                        : unset + ", and HOME is not set, so DOSBox's own configuration cannot be found.");
  } else if (!c_named) {
    std::string where = places[0];
    for (size_t i = 1; i < places.size(); ++i) where += (i + 1 == places.size() ? " or " : ", ") + places[i];
    map.AddNote(unset + ", and DOSBox has no configuration of its own at " + where + ".");
  }

  std::string bytes;
  if (!file.empty()) {
    if (const int err = host.read_file(file, &bytes); err != 0) {
      if (named) {
        return who + "DOSBOX_CONF is " + *named + ", which " + CannotRead(err) +
               "; set it to the configuration file that DOSBox starts with (dosbox -conf FILE).";
      }
      // With drive C: named, the program can start without it.
      if (!c_named) {
        return who + "DOSBox's configuration " + file + " " + CannotRead(err) +
               "; make it readable, or set DOSBOX_CONF or DOS_DRIVE_C.";
      }
      map.AddNote("DOSBox's own configuration " + file + " is not read: it " + CannotRead(err) +
                  ". Make it readable, or set DOSBOX_CONF to the one DOSBox starts with.");
      file.clear();
    }
  }
  if (!file.empty()) {
    const DosboxDrives drives =
        ReadDosboxConf(bytes, home, [&](const std::string& path) { return host.kind(path) == 'd'; });
    map.SetConfig(file);
    map.AddNote("The drives of DOSBox's configuration " + file + " (" + why + "), as its [autoexec] mounts them.");
    for (const DosboxMount& mount : drives.mounts) {
      map.Set(mount.letter, mount.host_dir, DriveSource{"", file, mount.line, mount.cdrom});
    }
    for (const DosboxNote& note : drives.notes) {
      map.AddNote(file + ", line " + std::to_string(note.line) + ": " + note.why + ".");
    }
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string var = std::string("DOS_DRIVE_") + letter;
    const std::optional<std::string> value = set(var.c_str());
    if (!value) continue;
    const DriveSource& mounted = map.Source(letter - 'A');
    if (!mounted.file.empty()) {
      map.AddNote(var + " is set and wins over " + mounted.file + ", line " + std::to_string(mounted.line) +
                  ", which mounts " + map.Root(letter - 'A') + ".");
    }
    map.Set(letter, *value, DriveSource{var, "", 0, false});
  }
  if (file.empty() && map.Root(2).empty()) map.SetDefaultC();
  return map;
}

std::variant<StartPlace, std::string> FindStartPlace(const char* name, const DriveMap& drives, const std::string& exe,
                                                     const std::optional<std::string>& host_cwd, size_t room) {
  const std::string who = std::string(name) + ": ";
  const size_t slash = exe.find_last_of('/');
  if (exe.empty() || slash == std::string::npos) return who + "cannot find the program's own file.";
  const std::string exe_dir = slash == 0 ? "/" : exe.substr(0, slash);
  if (!drives.Holds(exe_dir)) {
    return who + "the program's directory " + exe_dir +
           " is on no DOS drive; set DOS_DRIVE_C (or another DOS_DRIVE_x) to a directory that holds it.";
  }
  auto program_dir = drives.DosDirOf(exe_dir);
  auto exe_name = Utf8ToCp437(exe.substr(slash + 1));
  if (!program_dir || !exe_name) {
    return who + "the program's directory " + exe_dir +
           " has a name with no DOS character; move the program to a directory whose names DOS can use.";
  }
  const DosPath root;
  if (!ParseDosPath(*program_dir, root)) {
    return who + "DOS cannot use the program's directory " + Utf8Of(*program_dir) +
           " (a name holds one of : * ? \" < > |); move the program to a directory whose names DOS can use.";
  }
  if (program_dir->size() + room > kDosNameMax) {
    return who + "the program's directory " + Utf8Of(*program_dir) + " is " + std::to_string(program_dir->size()) +
           " characters long as DOS names it; its game files need it to be at most " +
           std::to_string(kDosNameMax - room) + ". Move the program to a shorter path.";
  }

  StartPlace start;
  start.program_path = *program_dir + *exe_name;
  if (!host_cwd) {
    return who + "the current directory cannot be found (has it been removed?); change to another directory.";
  }
  if (!drives.Holds(*host_cwd)) {
    start.cwd = *ParseDosPath(*program_dir, root);
    return start;
  }
  auto cwd_dos = drives.DosDirOf(*host_cwd);
  auto cwd = cwd_dos ? ParseDosPath(*cwd_dos, root) : std::nullopt;
  if (!cwd || cwd_dos->size() > kDosNameMax) {
    return who + "DOS cannot name the current directory " + *host_cwd +
           "; change to another directory (the program's own will do).";
  }
  start.cwd = *cwd;
  return start;
}

namespace {

std::string HelpText(const ProgramInfo& info) {
  const std::string name = info.name;
  return "Usage: " + name + " [-h | --help | --version | " + info.report_option + "]\n\n" + FitLines(info.purpose) +
         "\n" + FitLines(std::string(info.report_option) + ": " + info.report_purpose) + "\n" +
         FitLines(
             "Drives: every path the program uses is a DOS path. The drives are those that the mount lines "
             "of DOSBox's configuration map to host directories: the file DOSBOX_CONF names, or else DOSBox's own "
             "(~/.dosbox/dosbox-0.74-3.conf or ~/.config/dosbox/dosbox-staging.conf) when only one of them "
             "exists. Each of DOS_DRIVE_C, DOS_DRIVE_D ... DOS_DRIVE_Z that is set names the host directory of its "
             "letter and wins over the configuration for that letter only. When nothing names drive C:, it is the "
             "host's root "
             "directory. Names are matched without regard to case.") +
         "\n" +
         FitLines(std::string("Files: the program's own directory is the one that holds it, as DOS names it. ") +
                  info.files) +
         "\n" +
         "Exit codes:\n"
         "  0        " +
         info.done +
         "\n"
         "  1        cannot start: no terminal, or a directory DOS cannot use; or what\n"
         "           it prints could not be written\n"
         "  2        a wrong argument\n"
         "  2 to 162 a runtime error: the DOS error number of its runtime error line\n"
         "  129      the terminal went away\n"
         "  255      Ctrl-C\n"
         "\n"
         "Runtime errors (\"Runtime error 005 at 0043:002C.\" ends with exit code 5); the\n"
         "lines after it name the file, its host path, the cause and what to do:\n"
         "  2        file not found\n"
         "  3        path not found: a directory of the path is missing, a name is longer\n"
         "           than 79 characters, or its drive is not set (DOS_DRIVE_x)\n"
         "  4        too many open files\n"
         "  5        access denied: a read-only file; a pipe, device or directory where a\n"
         "           file belongs; a file the running user may not write; two host files\n"
         "           that answer to one DOS name; a file another program changed meanwhile\n"
         "  100      a file that ends in the middle of a record\n"
         "  101      the disk is full, or a file size limit was reached\n"
         "  103      a file was not open\n"
         "  150      the file system is read-only\n"
         "  160, 161 the disk reported a write fault, a read fault\n"
         "  162      another failure the system reported\n";
}

}  // namespace

std::variant<StartPlace, EarlyEnd> PrepareStart(const ProgramInfo& info, const std::vector<std::string>& args,
                                                const HostView& host) {
  const std::string who = std::string(info.name) + ": ";
  bool help = false;
  bool version = false;
  bool report = false;
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == info.report_option) {
      report = true;
    } else {
      return EarlyEnd{kBadArgument, "",
                      FitLines(who + "unknown argument '" + arg + "'; see " + info.name + " --help.")};
    }
  }
  if (help) return EarlyEnd{0, HelpText(info), ""};
  if (version) {
    return EarlyEnd{0, std::string(info.name) + " (Hollow of the Korvane installation kit) " + info.version + "\n", ""};
  }

  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string var = std::string("DOS_DRIVE_") + letter;
    const char* value = host.getenv(var.c_str());
    if (value == nullptr || *value == '\0') continue;
    const char kind = host.kind(value);
    if (kind == 'd') continue;
    return EarlyEnd{
        kCannotStart, "",
        FitLines(who + var + " is " + value + ", which " + (kind == 0 ? "does not exist" : "is not a directory") +
                 "; set it to the host directory that stands for drive " + letter + ":.")};
  }

  auto found = FindDrives(info.name, host);
  if (const std::string* message = std::get_if<std::string>(&found)) {
    return EarlyEnd{kCannotStart, "", FitLines(*message)};
  }
  const DriveMap drives = std::get<DriveMap>(std::move(found));

  if (!report && (!host.stdin_is_tty || !host.stdout_is_tty)) {
    const std::string which = !host.stdin_is_tty && !host.stdout_is_tty ? "standard input and output are not terminals"
                              : !host.stdin_is_tty                      ? "standard input is not a terminal"
                                                                        : "standard output is not a terminal";
    return EarlyEnd{kCannotStart, "",
                    FitLines(who + which + "; run " + info.name +
                             " in a terminal window of at least 80 x 25, without redirection.")};
  }

  auto place = FindStartPlace(info.name, drives, host.exe, host.cwd, info.room);
  if (const std::string* message = std::get_if<std::string>(&place)) {
    // Drives read from DOSBox's configuration are told, with what of it
    // could not be followed: the report that would tell them cannot start.
    return EarlyEnd{kCannotStart, "", FitLines(*message) + (drives.config().empty() ? "" : DriveLines(drives))};
  }
  StartPlace start = std::get<StartPlace>(std::move(place));
  start.drives = drives;
  start.report = report;
  return start;
}

}  // namespace platform
