#include "upgrade/dry_run.h"

#include "kit/dos_names.h"
#include "kit/entry.h"
#include "kit/files.h"
#include "kit/game_files.h"
#include "kit/text_file.h"
#include "platform/report.h"
#include "upgrade/convert_config.h"
#include "upgrade/convert_entry.h"
#include "upgrade/convert_players.h"

namespace upgrade {
namespace {

using platform::ReportLines;
using platform::Shown;

struct Tally {
  int converted = 0;
  int passed_over = 0;
  int failing = 0;
};

// One look of the run at a game's file: what it says, or where the run
// would end.
void Look(std::string& out, Tally& tally, const std::function<void()>& look) {
  if (const auto end = platform::WhereItWouldEnd(look)) {
    platform::ReportEnd(out, *end, 2);
    ++tally.failing;
  }
}

// The first sweep: the game's list, and its 1.0 line in it.
void LookAtLaunchLine(Dos& dos, uint8_t n, std::string& out, Tally& tally) {
  Look(out, tally, [&] {
    if (!kit::FileExists(dos, ConfigFileOf(dos, n))) return;
    const Text list = ListOfGame(dos, n);
    const Text old_line = OldLaunchLine(dos, n);
    int found = 0;
    kit::TextFile in(dos, list, kit::LineRule::kKeepWhole);
    in.Reset();
    while (!in.Eof()) found += in.ReadLnView() == old_line;
    in.Close();
    if (found > 0) {
      ReportLines(
          out,
          "Launch line: the 1.0 line in " + Shown(list) + " would become \"" + Shown(kit::LaunchLine(dos, n)) + "\".",
          2);
      ++tally.converted;
    } else {
      ReportLines(out, "Launch line: no 1.0 line in " + Shown(list) + "; nothing to do.", 2);
    }
  });
}

// The second sweep: the 1.0 player file.
void LookAtPlayers(Dos& dos, uint8_t n, std::string& out, Tally& tally) {
  const Text name = OldPlayerFileName(dos, n);
  Look(out, tally, [&] {
    if (!kit::FileExists(dos, name)) return;
    kit::RecordFile file(dos, name, OldPlayerRecord::kSize);
    const uint64_t players = OpenWholeRecords(dos, file, name, OldPlayerRecord::kSize, std::source_location::current());
    file.Close();
    ReportLines(out,
                "Player file: Players.Krv, " + std::to_string(players) + " player" + (players == 1 ? "" : "s") +
                    " of 325 bytes, would become Player.Krv (327 bytes each).",
                2);
    ++tally.converted;
  });
}

// The third sweep: the configuration, converted unless in the 1.5 layout.
void LookAtConfig(Dos& dos, uint8_t n, std::string& out, Tally& tally) {
  const Text name = ConfigFileOf(dos, n);
  Look(out, tally, [&] {
    if (!kit::FileExists(dos, name)) return;
    if (IsNewLayoutConfig(dos, name)) {
      ReportLines(out, "Configuration: already 1.5 (1033 bytes); passed over.", 2);
      ++tally.passed_over;
      return;
    }
    kit::RecordFile file(dos, name, OldConfigRecord::kSize);
    const uint64_t records = OpenWholeRecords(dos, file, name, OldConfigRecord::kSize, std::source_location::current());
    file.Close();
    ReportLines(out,
                "Configuration: " + std::to_string(records * OldConfigRecord::kSize) +
                    " bytes of version 1.0, would become " + std::to_string(records * kit::ConfigRecord::kSize) +
                    " bytes.",
                2);
    ++tally.converted;
  });
}

}  // namespace

int ReportDryRun(Dos& dos, std::string& out) {
  out += "upgrade --dry-run: what upgrade would do now; nothing has been changed.\n\n";
  out += platform::DriveLines(dos.files().drives());
  ReportLines(out, "Program directory: " + Shown(kit::ProgramDir(dos)));
  Tally tally;
  int games = 0;
  for (int i = 0; i <= 255; ++i) {
    const uint8_t n = static_cast<uint8_t>(i);
    const Text dir = kit::GameDirOf(dos, n);
    bool present = false;
    const auto end = platform::WhereItWouldEnd([&] { present = kit::DirExists(dos, dir); });
    if (!present && !end) continue;
    ++games;
    out += "\n";
    ReportLines(out, "Game " + std::to_string(n) + ": " + Shown(dir));
    if (end) {
      platform::ReportEnd(out, *end, 2);
      ++tally.failing;
      continue;
    }
    const size_t before = out.size();
    LookAtLaunchLine(dos, n, out, tally);
    LookAtPlayers(dos, n, out, tally);
    LookAtConfig(dos, n, out, tally);
    if (out.size() == before) ReportLines(out, "No file of the add-on; nothing to do.", 2);
  }
  out += "\n";
  ReportLines(out, std::to_string(games) + " game director" + (games == 1 ? "y" : "ies") + ": " +
                       std::to_string(tally.converted) + " file" + (tally.converted == 1 ? "" : "s") +
                       " or lines to convert, " + std::to_string(tally.passed_over) + " passed over, " +
                       std::to_string(tally.failing) + " that would end the run.");
  if (tally.failing > 0) {
    ReportLines(out,
                "A run ends at the first of these failures in the order of its sweeps (the launch lines of all "
                "games, then the player files, then the configurations); what comes before it is converted.");
  }
  return 0;
}

}  // namespace upgrade
