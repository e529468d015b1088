// The launcher batch "Go-HOTK.Bat" that LORD's launch line calls: it goes
// into the program's directory, runs RUNNER and, by its exit code, the
// icons, the random event or the game, and goes back to LORD's directory.
#pragma once

#include <string>
#include <vector>

#include "setup/state.h"

namespace setup {

/// The lines of the batch for the program directory `program_dir_upper`
/// and LORD's directory `lord_path`, without their line ends.
std::vector<std::string> LauncherLines(const Text& program_dir_upper, const Text& lord_path);
/// LORD's directory that the batch names: that of the last configuration
/// read from its file or saved in this run (State::batch_lord), or the
/// record in memory when there was none.
Text BatchLordPath(const State& s);
/// The word under the closing screen on which game's LORD directory the
/// batch names, when the configurations read or saved named different
/// ones (UTF-8, a sentence); "" otherwise.
std::string BatchLordNote(const State& s);
/// Writes "Go-HOTK.Bat" into the program's directory, for BatchLordPath.
void WriteLauncher(State& s);

}  // namespace setup
