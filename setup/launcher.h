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
/// Writes "Go-HOTK.Bat" into the program's directory.
void WriteLauncher(State& s);

}  // namespace setup
