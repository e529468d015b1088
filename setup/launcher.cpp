#include "setup/launcher.h"

#include "dos/cp437.h"
#include "kit/files.h"
#include "kit/rewrite.h"

namespace setup {
namespace {

// The upper-cased drive letter and colon that `path` starts with, or "".
Text DriveOf(const Text& path) {
  if (path.size() >= 2 && path[1] == ':') return kit::UpperText(path.substr(0, 2));
  return {};
}

}  // namespace

std::vector<std::string> LauncherLines(const Text& program_dir_upper, const Text& lord_path) {
  // Each line of the batch beside the empty line that follows it.
  // clang-format off
  std::vector<std::string> lines = {
      "@Echo Off", "",
      "CD " + program_dir_upper, "",
      "DIR *.ICN > ICON.LST",
      "DIR *.RIP > RIP.LST", "",
      "Goto Runner", "",
      ":Choices", "",
      "If ErrorLevel 9 goto ICONS",
      "If ErrorLevel 7 goto RANDOM", "",
      "Goto HOTK", "",
      ":ICONS", "",
      "Call Korv%3\\ICONS.BAT", "",
      "If ErrorLevel 1 goto ERROR", "",
      "Goto HOTK", "",
      ":ERROR", "",
      "RUNNER %1 %2 %3 %4 %5 %6 %7 %8 ERROR", "",
      "Goto Choices", "",
      ":Runner", "",
      "RUNNER %1 %2 %3 %4 %5 %6 %7 %8 %9", "",
      "Goto Choices", "",
      ":RANDOM", "",
      "Call RANDOM.BAT %1 %2 %3 %4 %5 %6 %7 %8 %9", "",
      "Goto HOTK", "",
      ":HOTK", "",
      "KORVANE %1 %2 %3 %4 %5 %6 %7 %8 %9", "",
      "Goto END", "",
      "Goto HOTK", "",
      ":END", "",
      "CD " + lord_path, "",
  };
  // clang-format on
  // "CD" changes a drive's directory but never the current drive: when LORD
  // and the kit live on different drives, the batch switches drives too.
  const Text kit_drive = DriveOf(program_dir_upper);
  const Text lord_drive = DriveOf(lord_path);
  if (!kit_drive.empty() && !lord_drive.empty() && kit_drive != lord_drive) {
    lines.insert(lines.begin() + 53, lord_drive);
    lines.insert(lines.begin() + 2, kit_drive);
  }
  return lines;
}

Text BatchLordPath(const State& s) { return s.batch_lord ? s.batch_lord->lord : s.config.LordPath(); }

std::string BatchLordNote(const State& s) {
  if (!s.batch_lord || s.lords_seen.size() < 2) return {};
  return "Go-HOTK.Bat takes LORD back to " + platform::Shown(s.batch_lord->lord) + ", the LORD directory of game " +
         std::to_string(s.batch_lord->game) + ".";
}

// The batch goes where the launch line calls it, the program's directory.
void WriteLauncher(State& s) {
  const Text name = kit::JoinPath(kit::ProgramDir(s.dos), "Go-HOTK.Bat");
  const Text lord = BatchLordPath(s);
  kit::RewriteFile(s.dos, kit::Rewrite{.target = name}, [&](kit::NewFile& out) {
    for (const std::string& line : LauncherLines(kit::ProgramDirUpper(s.dos), lord)) out.WriteLn(line);
    return true;
  });
}

}  // namespace setup
