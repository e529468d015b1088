// The spine of setup: start-up, the main menu and its first-time advice
// screen, and the way out.
#pragma once

#include "dos/start_place.h"

#include "setup/state.h"

namespace setup {

/// What the program tells of itself on its command line (--help, --version).
extern const platform::ProgramInfo kProgramInfo;

/// The whole program: start-up, the main menu, the launcher, the closing
/// screen. Ends the program.
[[noreturn]] void RunSetup(Dos& dos);

/// Runs the menu until the sysop confirms quitting.
void MainMenu(State& s);
/// The advice screen shown when the game has no configuration yet.
void ShowAdvice(platform::Console& con);

}  // namespace setup
