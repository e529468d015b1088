#include "upgrade/upgrade_flow.h"

#include <functional>

#include "dos/cp437.h"
#include "kit/dos_names.h"
#include "kit/files.h"
#include "kit/game_files.h"
#include "upgrade/convert_config.h"
#include "upgrade/convert_entry.h"
#include "upgrade/convert_players.h"

namespace upgrade {

const platform::ProgramInfo kProgramInfo{
    "upgrade",
    KIT_VERSION,
    "upgrade converts what version 1.0 of the LORD add-on \"Hollow of the Korvane\" left behind, for the "
    "games 0 to 255 at once: each game's line in LORD's list of add-ons (3rdparty.dat) becomes the launch "
    "line of version 1.5, each Korv<n>\\Players.Krv becomes Korv<n>\\Player.Krv, and each 1.0 "
    "Korv<n>\\Korvane.Cfg becomes a 1.5 configuration. It asks before it touches anything; files already "
    "converted are left as they are. Each file it replaces or removes is kept first, as it was, in a directory of "
    "the run's own in the program's directory, HOTK10.BAK\\<n> (the runs counted from 1), at its DOS path; "
    "sh HOTK10.BAK/<n>/RESTORE.SH there puts them back.",
    kit::kLongestGameFile.size(),
    "--dry-run",
    "tells, without a terminal, without its question and without changing a file or taking a lock, what a "
    "run would convert game by game (and keep in its backup first), what it would pass over, and what would make "
    "it fail.",
    "Each game n keeps its files in Korv<n> there. LORD's 3rdparty.dat is in the LORD directory that each game's "
    "1.0 configuration names.",
    "done (also when the question is answered N)"};

namespace {

// One sweep over the games 0 to 255: the progress character first, then,
// when the file the conversion reads first is there, the conversion; each
// step told to the watcher, when there is one.
void Sweep(Dos& dos, SweepWatcher::Sweep sweep, const ProgressCycle& cycle, Text (*tested)(const Dos&, uint8_t),
           const std::function<void(uint8_t)>& convert, SweepWatcher* watcher) {
  for (int n = 0; n <= 255; ++n) {
    const uint8_t game = static_cast<uint8_t>(n);
    ShowProgress(dos, game, cycle);
    const auto step = [&] {
      if (!kit::FileExists(dos, tested(dos, game))) return false;
      convert(game);
      return true;
    };
    if (watcher) {
      watcher->Step(sweep, game, step);
    } else {
      step();
    }
  }
}

}  // namespace

// "Left to edit by hand: 3 lines of 1.0 in other capitals, 2 in
// C:\LORD\3rdparty.dat and 1 in C:\LORD2\3rdparty.dat."
std::string LeftLinesNote(const std::vector<std::pair<kit::Text, size_t>>& left) {
  size_t total = 0;
  for (const auto& [list, n] : left) total += n;
  if (total == 0) return {};
  std::string where;
  for (size_t i = 0; i < left.size(); ++i) {
    where += std::string(i == 0                 ? ""
                         : i + 1 == left.size() ? " and "
                                                : ", ") +
             (left.size() == 1 ? "" : std::to_string(left[i].second) + " ") + "in " + platform::Shown(left[i].first);
  }
  return "Left to edit by hand: " + std::to_string(total) + (total == 1 ? " line" : " lines") +
         " of 1.0 in other capitals, " + where + ".";
}

Text BackupDirOf(const Dos& dos) { return kit::JoinPath(kit::ProgramDir(dos), kBackupDir); }

void ShowProgress(Dos& dos, uint8_t n, const ProgressCycle& cycle) {
  platform::Console& con = dos.con();
  con.WriteAt(kProgressX, kProgressY, cycle[n % 4]);
  con.Flush();
}

char AskToUpdate(Dos& dos) {
  platform::Console& con = dos.con();
  con.ClrScr();
  con.WriteLn();
  con.WriteLn("  This program is going to attempt to update your HOTK 1.0+ files");
  con.WriteLn("  to HOTK 1.5 files.  Please make backups of all your files");
  con.WriteLn("  in case this program goes haywire.");
  con.WriteLn();
  con.Write("  Do you wish to update your files now?  [Y/N] ");
  for (;;) {
    const Text key = kit::UpperText(Text(1, static_cast<char>(con.ReadKey())));
    if (key == "Y" || key == "N") return key[0];
  }
}

// Every game's entry is converted before any player file, and every player
// file before any configuration, so a list that cannot be found ends the
// run before a single game file has changed.
//
// Whatever a run replaces or removes (a list, a 1.0 configuration, a 1.0
// player file, a Player.Krv that stood before) is kept first, in the run's
// own directory of the backup.
void UpdateFiles(Dos& dos, const kit::BatchBounds& bounds, SweepWatcher* watcher) {
  kit::Backup backup(dos, BackupDirOf(dos), watcher);
  EntryConversion entries(dos, watcher, &backup);
  Sweep(
      dos, SweepWatcher::kLaunchLines, kShadeCycle, ConfigFileOf, [&](uint8_t n) { entries.Add(n); }, watcher);
  const bool launch_lines = entries.Finish();

  // The new files of several games share their waits for the disk; at most
  // the bound (64 MiB) of them wait beyond the one being written. The
  // batch commits in the order of its rewrites, so every player file still
  // takes its new content before any configuration does, and one flush
  // (fsync) of a game's directory serves both.
  kit::RewriteBatch batch(dos, bounds, watcher);
  Sweep(
      dos, SweepWatcher::kPlayerFiles, kBarCycle, OldPlayerFileName,
      [&](uint8_t n) { ConvertPlayers(batch, dos, n, &backup); }, watcher);
  Sweep(
      dos, SweepWatcher::kConfigurations, kShadeCycle, ConfigFileOf,
      [&](uint8_t n) { ConvertConfig(batch, dos, n, &backup); }, watcher);
  batch.Commit();

  platform::Console& con = dos.con();
  con.WriteLn();
  con.WriteLn("All done!");
  con.WriteLn();
  if (launch_lines) {
    // A converted launch line calls the batch that setup writes when it
    // quits; until then LORD calls a batch that may not be there.
    con.WriteLn(kAfterLaunchLines);
  }
  // A line LORD still reads as 1.0's, which the run did not convert.
  if (const std::string note = LeftLinesNote(entries.left()); !note.empty()) dos.WriteNote(note);
  // The launch lines name the program's directory for LORD.
  if (launch_lines) kit::NoteNonDosNames(dos, {kit::ProgramDir(dos)});
  // The way back, last: the line to type stands on a row of its own.
  if (backup.kept()) {
    dos.WriteNote("The old files are in " + platform::Shown(backup.RunDir()) + ". To put them back:");
    dos.WriteNote(backup.RestoreCommand());
  }
}

void RunUpgrade(Dos& dos, const kit::BatchBounds& bounds) {
  platform::Console& con = dos.con();
  if (AskToUpdate(dos) == 'N') {
    con.WriteLn();
    con.WriteLn("  Please run this progam again before running HOTK 1.5");
    con.WriteLn();
    dos.Exit(0);
  }
  con.ClrScr();
  con.WriteLn();
  con.WriteLn();
  con.Write("  Updating files now...");
  UpdateFiles(dos, bounds);
  dos.Exit(0);
}

}  // namespace upgrade
