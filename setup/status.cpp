#include "setup/status.h"

#include <optional>
#include <vector>

#include "kit/dos_names.h"
#include "kit/entry.h"
#include "kit/files.h"
#include "kit/game_files.h"
#include "kit/text_file.h"
#include "platform/report.h"
#include "setup/addon_entry.h"
#include "setup/config.h"
#include "setup/launcher.h"

namespace setup {
namespace {

using platform::ReportLines;
using platform::Shown;

// A DOS name with the host path it stands for.
std::string Both(Dos& dos, const Text& name) {
  std::string host;
  if (dos.files().HostPath(name, &host) != platform::DosError::kOk) return Shown(name);
  return Shown(name) + " (" + host + ")";
}

struct Game {
  uint8_t n;
  std::optional<kit::ConfigRecord> config;  // when it holds a whole record
};

// The lines of a text file, read as the programs read LORD's files.
std::vector<std::string> LinesOf(Dos& dos, const Text& name) {
  std::vector<std::string> lines;
  kit::TextFile in(dos, name, kit::LineRule::kKeepWhole);
  in.Reset();
  while (!in.Eof()) lines.emplace_back(in.ReadLnView());
  in.Close();
  return lines;
}

void ReportGame(Dos& dos, Game& game, std::string& out) {
  const Text dir = kit::GameDirOf(dos, game.n);
  const Text cfg_name = kit::ConfigFileName(dir);
  ReportLines(out, "Game " + std::to_string(game.n) + ": " + Both(dos, dir.substr(0, dir.size() - 1)));
  const auto end = platform::WhereItWouldEnd([&] {
    platform::DosFileInfo info;
    if (dos.files().GetAttributes(cfg_name, &info) != platform::DosError::kOk) {
      ReportLines(out, "Configuration: none yet (Setup Options makes it).", 2);
      return;
    }
    kit::ConfigRecord config;
    if (!ReadConfigRecord(dos, dir, &config)) {
      ReportLines(out,
                  "Configuration: not whole, " + std::to_string(info.size) + " bytes of 1033" +
                      (info.size == 777 ? ": the layout of version 1.0, which upgrade converts."
                                        : "; setup takes the defaults for it."),
                  2);
      return;
    }
    game.config = config;
    ReportLines(out, "Configuration: whole (1033 bytes).", 2);
    ReportLines(out, "LORD's directory: " + Both(dos, config.LordPath()), 2);
    ReportLines(out, "Sysop's name: " + Shown(config.SysopName()), 2);
    const Text list = kit::JoinPath(config.LordPath(), "3rdparty.dat");
    if (!kit::FileExists(dos, list)) {
      ReportLines(out, "Launch line: " + platform::NotFoundNote(dos.files(), "LORD's list", list), 2);
    } else {
      const Text key = kit::EntryKey(game.n);
      bool installed = false;
      for (const std::string& line : LinesOf(dos, list)) installed = installed || IsOwnLaunchLine(key, line);
      ReportLines(
          out, std::string("Launch line: ") + (installed ? "in " : "not in (not installed) ") + Shown(list) + ".", 2);
    }
    for (const std::string& note : kit::NonDosNameNotes({kit::ProgramDir(dos), config.LordPath()})) {
      ReportLines(out, "Note: " + Shown(note), 2);
    }
  });
  if (end) platform::ReportEnd(out, *end, 2);
}

// The batch is the one setup writes for a game when its lines are those
// setup would write with that game's LORD directory.
void ReportLauncher(Dos& dos, const std::vector<Game>& games, std::string& out) {
  const Text name = kit::JoinPath(kit::ProgramDir(dos), "Go-HOTK.Bat");
  const auto end = platform::WhereItWouldEnd([&] {
    if (!kit::FileExists(dos, name)) {
      ReportLines(out, "Go-HOTK.Bat: not written yet (setup writes it when it ends).");
      return;
    }
    const std::vector<std::string> lines = LinesOf(dos, name);
    std::string whose;
    for (const Game& game : games) {
      if (game.config && LauncherLines(kit::ProgramDirUpper(dos), game.config->LordPath()) == lines) {
        whose += (whose.empty() ? "" : ", ") + std::to_string(game.n);
      }
    }
    ReportLines(out, "Go-HOTK.Bat: " + Both(dos, name) + ", " +
                         (whose.empty() ? "written for no game's LORD directory as configured now."
                                        : "as setup writes it for game " + whose + "."));
  });
  if (end) platform::ReportEnd(out, *end, 0);
}

}  // namespace

int ReportStatus(Dos& dos, std::string& out) {
  out += "setup --status: how the add-on stands; nothing has been changed.\n\n";
  out += platform::DriveLines(dos.files().drives());
  ReportLines(out, "Program directory: " + Both(dos, kit::ProgramDir(dos)));
  std::vector<Game> games;
  for (int n = 0; n <= 255; ++n) {
    const Text dir = kit::GameDirOf(dos, static_cast<uint8_t>(n));
    bool present = false;
    const auto end = platform::WhereItWouldEnd([&] { present = kit::DirExists(dos, dir); });
    if (!present && !end) continue;
    games.push_back(Game{static_cast<uint8_t>(n), std::nullopt});
    out += "\n";
    if (end) {
      ReportLines(out, "Game " + std::to_string(n) + ":");
      platform::ReportEnd(out, *end, 2);
      continue;
    }
    ReportGame(dos, games.back(), out);
  }
  if (games.empty()) {
    out += "\n";
    ReportLines(out, "No game directory (Korv0 to Korv255) yet: setup makes Korv1 when it starts.");
  }
  out += "\n";
  ReportLauncher(dos, games, out);
  return 0;
}

}  // namespace setup
