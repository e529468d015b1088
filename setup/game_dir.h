// The game number, the directory of each game ("Korv" and the number,
// under the program's directory) and the game number screen.
#pragma once

#include "setup/state.h"

namespace setup {

/// GameDir := the upper-cased program directory, "Korv", the number, "\".
void ComputeGameDir(State& s);
/// Creates the directory of GameDir when it is missing; says so on the
/// screen when that fails, and goes on.
void EnsureGameDir(State& s);
/// The game number screen: +/- and the arrow and page keys change the
/// number, Enter puts it into `game_number`, Esc drops it.
void ChooseGameNumber(platform::Console& con, uint8_t& game_number);

}  // namespace setup
