#include "setup/status.h"

#include <optional>
#include <vector>

#include "dos/cp437.h"
#include "dos/report.h"
#include "kit/dos_names.h"
#include "kit/entry.h"
#include "kit/files.h"
#include "kit/game_files.h"
#include "kit/records.h"
#include "kit/text_file.h"
#include "setup/addon_entry.h"
#include "setup/config.h"
#include "setup/launcher.h"

namespace setup {
namespace {

using platform::ReportLines;
using platform::Shown;
using platform::ShownAt;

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

// What the file services say of a name that two host entries answer to
// (they differ in case only), which setup refuses wherever it meets it;
// nothing for any other name.
std::optional<std::string> TwinsOf(Dos& dos, const Text& name) {
  platform::DosFileInfo info;
  if (dos.files().GetAttributes(name, &info) != platform::DosError::kNameTwins) return std::nullopt;
  return dos.files().TakeNote();
}

// `note` is the file services' (UTF-8, as a failure's note is).
void ReportTwins(std::string& out, const std::string& what, const std::string& note, size_t indent) {
  ReportLines(
      out, what + ": two entries answer to its name, so setup ends with runtime error 005 when it comes to it. " + note,
      indent);
}

// Which launch line of the game stands in LORD's list: the one setup
// writes, and a 1.0 line, which upgrade converts only when it is the exact
// line of 1.0.
void ReportLaunchLine(Dos& dos, uint8_t n, const Text& list, std::string& out) {
  const Text key = kit::EntryKey(n);
  const Text old_line = kit::OldLaunchLine(dos, n);
  const Text old_upper = kit::UpperText(old_line);
  std::optional<std::string> own, old, other_case;
  for (const std::string& line : LinesOf(dos, list)) {
    if (IsOwnLaunchLine(key, line)) {
      if (!own) own = line;
    } else if (line == old_line) {
      old = line;
    } else if (!other_case && kit::UpperText(line) == old_upper) {
      other_case = line;
    }
  }
  const std::string game = "game " + std::to_string(n);
  if (own) {
    ReportLines(out, "Launch line: \"" + Shown(*own) + "\" in " + Shown(list) + ": installed for " + game + ".", 2);
  } else {
    ReportLines(out, "Launch line: none for " + game + " in " + Shown(list) + ": the add-on is not installed there.",
                2);
  }
  if (old) {
    ReportLines(out,
                "Line of 1.0: \"" + Shown(*old) + "\" stands in " + Shown(list) +
                    ": LORD calls the program of 1.0 for " + game + ", and upgrade converts the line.",
                2);
  } else if (other_case) {
    ReportLines(out,
                "Line of 1.0: \"" + Shown(*other_case) + "\" stands in " + Shown(list) +
                    ": LORD calls the program of 1.0 for " + game + ". It differs from the 1.0 line \"" +
                    Shown(old_line) +
                    "\" only in letter case, and upgrade converts the exact line only: change it by hand to "
                    "the line below.",
                2);
    platform::ReportLineToType(out, Shown(kit::LaunchLine(dos, n)));
  }
}

void ReportGame(Dos& dos, Game& game, std::string& out) {
  const Text dir = kit::GameDirOf(dos, game.n);
  const Text cfg_name = kit::ConfigFileName(dir);
  ReportLines(out, "Game " + std::to_string(game.n) + ": " + ShownAt(dos.files(), dir.substr(0, dir.size() - 1)));
  if (const auto twins = TwinsOf(dos, cfg_name)) {
    ReportTwins(out, "Configuration", *twins, 2);
    return;
  }
  const auto end = platform::WhereItWouldEnd([&] {
    kit::ConfigRecord config;
    if (!ReadConfigRecord(dos, dir, &config)) {
      platform::DosFileInfo info;
      if (dos.files().GetAttributes(cfg_name, &info) != platform::DosError::kOk) {
        ReportLines(out, "Configuration: none yet (Setup Options makes it).", 2);
      } else {
        ReportLines(out,
                    "Configuration: not whole, " + std::to_string(info.size) + " bytes of " +
                        std::to_string(kit::ConfigRecord::kSize) +
                        (info.size == kit::kOldConfigSize ? ": the layout of version 1.0, which upgrade converts."
                                                          : "; setup takes the defaults for it."),
                    2);
      }
      return;
    }
    game.config = config;
    ReportLines(out, "Configuration: whole (" + std::to_string(kit::ConfigRecord::kSize) + " bytes).", 2);
    ReportLines(out, "LORD's directory: " + ShownAt(dos.files(), config.LordPath()), 2);
    ReportLines(out, "Sysop's name: " + Shown(config.SysopName()), 2);
    if (kit::UpperText(config.GszPath()) == "SET ME!") {
      ReportLines(out,
                  "Zmodem path: \"" + Shown(config.GszPath()) +
                      "\", still to be set: Setup Options asks for the path to GSZ.EXE or a program like it.",
                  2);
    } else {
      ReportLines(out, "Zmodem path: " + Shown(config.GszPath()), 2);
    }
    const Text list = kit::JoinPath(config.LordPath(), "3rdparty.dat");
    if (const auto twins = TwinsOf(dos, list)) {
      ReportTwins(out, "LORD's list " + Shown(list), *twins, 2);
    } else if (!kit::FileExists(dos, list)) {
      ReportLines(out, "Launch line: " + kit::NotFoundNote(dos.files(), "LORD's list", list), 2);
    } else {
      ReportLaunchLine(dos, game.n, list, out);
    }
    const Text news = kit::JoinPath(config.LordPath(), "Lognow.txt");
    if (const auto twins = TwinsOf(dos, news)) ReportTwins(out, "LORD's news " + Shown(news), *twins, 2);
    for (const std::string& note : kit::NonDosNameNotes({kit::ProgramDir(dos), config.LordPath()})) {
      ReportLines(out, "Note: " + Shown(note), 2);
    }
  });
  if (end) platform::ReportEnd(out, *end, 2);
}

// The batch is the one setup writes for a game when its lines are those
// setup would write with that game's LORD directory; otherwise its own
// "CD" back to LORD tells which LORD directory it was written for.
void ReportLauncher(Dos& dos, const std::vector<Game>& games, std::string& out) {
  const Text name = kit::JoinPath(kit::ProgramDir(dos), "Go-HOTK.Bat");
  if (const auto twins = TwinsOf(dos, name)) {
    ReportTwins(out, "Go-HOTK.Bat", *twins, 0);
    return;
  }
  const auto end = platform::WhereItWouldEnd([&] {
    if (!kit::FileExists(dos, name)) {
      ReportLines(out, "Go-HOTK.Bat: not written yet (setup writes it when it ends).");
      return;
    }
    const std::vector<std::string> lines = LinesOf(dos, name);
    const Text program_dir = kit::ProgramDirUpper(dos);
    std::string whose;
    for (const Game& game : games) {
      if (game.config && LauncherLines(program_dir, game.config->LordPath()) == lines) {
        whose += (whose.empty() ? "" : ", ") + std::to_string(game.n);
      }
    }
    Text lord;
    for (const std::string& line : lines) {
      if (line.starts_with("CD ")) lord = line.substr(3);
    }
    const std::string what = "Go-HOTK.Bat: " + ShownAt(dos.files(), name) + ", ";
    if (!whose.empty()) {
      ReportLines(out, what + "as setup writes it for game " + whose + ".");
    } else if (!lord.empty() && LauncherLines(program_dir, lord) == lines) {
      ReportLines(out, what + "as setup writes it for LORD in " + Shown(lord) +
                           ", which no game's configuration names now. setup writes it anew when it ends.");
    } else {
      ReportLines(out, what +
                           "not as setup writes it for this program directory (changed by hand, or written "
                           "for another one). setup writes it anew when it ends.");
    }
  });
  if (end) platform::ReportEnd(out, *end, 0);
}

}  // namespace

int ReportStatus(Dos& dos, std::string& out) {
  out += "setup --status: how the add-on stands; nothing has been changed.\n\n";
  out += platform::DriveLines(dos.files().drives());
  ReportLines(out, "Program directory: " + ShownAt(dos.files(), kit::ProgramDir(dos)));
  std::vector<Game> games;
  for (int n = 0; n <= 255; ++n) {
    const Text dir = kit::GameDirOf(dos, static_cast<uint8_t>(n));
    const Text dir_name = dir.substr(0, dir.size() - 1);
    const auto twins = TwinsOf(dos, dir_name);
    if (!twins && !kit::DirExists(dos, dir)) continue;
    games.push_back(Game{static_cast<uint8_t>(n), std::nullopt});
    out += "\n";
    if (twins) {
      ReportLines(out, "Game " + std::to_string(n) + ": " + Shown(dir_name));
      ReportTwins(out, "Game directory", *twins, 2);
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
