// The configuration of the current game in memory and in its file
// "Korvane.Cfg" in GameDir, always read and written under its lock.
#pragma once

#include "setup/state.h"

namespace setup {

/// Puts the defaults into the record: "C:\Lord\", "Your Name Here", ten
/// zero bytes at the start of the reserved block, "Set Me!".
void SetConfigDefaults(State& s);
/// Reads the stored record; a missing or short file ends the program.
void LoadConfig(State& s);
/// Reads the stored record, or takes the defaults when there is none that
/// can be read whole. The file itself is left as it is.
void LoadConfigOrDefaults(State& s);
/// The configuration of a game the sysop has just chosen: the stored
/// record when the file holds a whole one (true), otherwise a fresh record
/// with the defaults (false). A read fault other than a short file ends
/// the program.
bool LoadChosenConfig(State& s);
/// Reads the stored record of the game whose directory is `game_dir`,
/// without its lock: false when there is none that can be read whole (no
/// file, or one shorter than a record); another failure ends the program.
bool ReadConfigRecord(Dos& dos, const Text& game_dir, kit::ConfigRecord* config);
/// Stores the record as the file's one record, replacing the file whole.
void SaveConfig(State& s);

}  // namespace setup
