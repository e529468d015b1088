// The frame of upgrade: the opening question, the three sweeps over the
// game numbers 0 to 255 that call the conversions, the progress character
// and the closing lines.
#pragma once

#include "dos/start_place.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/rewrite.h"
#include "upgrade/convert_records.h"
#include "upgrade/sweep_watcher.h"

namespace upgrade {

/// What the program tells of itself on its command line (--help, --version).
extern const platform::ProgramInfo kProgramInfo;

/// Four one-character texts, shown in turn by game number modulo 4.
using ProgressCycle = std::array<std::string_view, 4>;
/// Light, medium, dark, medium shade: sweeps 1 and 3.
inline constexpr ProgressCycle kShadeCycle = {"\xB0", "\xB1", "\xB2", "\xB1"};
/// A turning bar: sweep 2.
inline constexpr ProgressCycle kBarCycle = {"\xB3", "/", "\xC4", "\\"};

/// The progress column and row, two columns right of "  Updating files now...".
inline constexpr int kProgressX = 26;
inline constexpr int kProgressY = 3;

/// The line below "All done!" when a launch line was converted: what the
/// sysop must do before LORD can start the game.
inline constexpr std::string_view kAfterLaunchLines =
    "LORD now calls Go-HOTK.Bat: run setup, set each game's Zmodem path and quit.";

/// The backup directory in the program's directory, where each run keeps
/// the old files in a directory of its own before it changes them
/// (kit/backup.h), and the DOS name of it.
inline constexpr std::string_view kBackupDir = "HOTK10.BAK";
Text BackupDirOf(const Dos& dos);

/// The line below "All done!" (and kAfterLaunchLines) on the 1.0 lines in
/// other capitals that the run left in the lists (EntryConversion::left),
/// in UTF-8; "" when it left none.
std::string LeftLinesNote(const std::vector<std::pair<kit::Text, size_t>>& left);

/// Shows cycle[n mod 4] at the progress place; it is on the screen when
/// this returns.
void ShowProgress(Dos& dos, uint8_t n, const ProgressCycle& cycle);

/// Shows the opening text and waits for Y or N (either case); other keys
/// are taken without echo. Returns 'Y' or 'N'.
char AskToUpdate(Dos& dos);

/// The three sweeps: every game's line in LORD's list, then every player
/// file, then every configuration, each file kept in the backup before it
/// changes; then the closing lines (with kAfterLaunchLines when a launch
/// line was converted, and where the old files are, with the line that
/// puts them back, when the run kept any). With a `watcher`,
/// each step is told to it and every rewrite only rehearsed: nothing is
/// changed (the dry run).
void UpdateFiles(Dos& dos, const kit::BatchBounds& bounds = {}, SweepWatcher* watcher = nullptr);

/// The whole program: the question, then the sweeps or the advice to come
/// back. Ends the program with exit code 0.
[[noreturn]] void RunUpgrade(Dos& dos, const kit::BatchBounds& bounds = {});

}  // namespace upgrade
