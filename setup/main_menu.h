// The spine of setup: start-up, the main menu and its first-time advice
// screen, and the way out.
#pragma once

#include "setup/setup_state.h"

namespace setup {

/// Runs the menu until the sysop confirms quitting.
void MainMenu(Setup& s);
/// The advice screen shown when the game has no configuration yet.
void ShowAdvice(Setup& s);

}  // namespace setup
