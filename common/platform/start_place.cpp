/*
 * Turns host paths into the DOS names a program starts with, or into one message for the user. The
 * checks run in a fixed order and the first that fails supplies the message, so trouble with the
 * program's directory is told before trouble with the current one.
 */
#include "platform/start_place.h"

#include "platform/cp437.h"

namespace platform {
namespace {

std::string Utf8Of(const std::string& dos) { return Cp437ToUtf8(dos).value_or(dos); }

}  // namespace

// Greedy filling, counted in bytes. At width 10, "one two three" breaks after "two", as 7 + 1 + 5
// exceeds 10. A word longer than `width` is not split but gets an overlong line to itself, and
// empty text still yields one line end.
std::string FitLines(const std::string& text, size_t width) {
  std::string out;
  std::string line;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line + "\n";
}

std::variant<StartPlace, std::string> FindStartPlace(const char* name, const DriveMap& drives,
                                                     const std::string& exe,
                                                     const std::optional<std::string>& host_cwd, size_t room) {
  const std::string who = std::string(name) + ": ";
  const size_t slash = exe.find_last_of('/');
  if (exe.empty() || slash == std::string::npos) return who + "cannot find the program's own file.";
  // A program directly in the host's root would otherwise get an empty directory.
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
  // Parsed here only as a check; the same call is dereferenced untested further down.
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
  // Joined without a separator, so this relies on DosDirOf ending its result with one.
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
  // `cwd` is set only when `cwd_dos` is, so testing it first makes the size check valid.
  if (!cwd || cwd_dos->size() > kDosNameMax) {
    return who + "DOS cannot name the current directory " + *host_cwd +
           "; change to another directory (the program's own will do).";
  }
  start.cwd = *cwd;
  return start;
}

}  // namespace platform
