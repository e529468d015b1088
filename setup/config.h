// The configuration of the current game in memory and in its file
// "Korvane.Cfg" in GameDir, always read and written under its lock.
#pragma once

#include "setup/setup_state.h"

namespace setup {

/// The name of the configuration file of the current game.
Text ConfigFileName(const Setup& s);
/// Puts the defaults into the record: "C:\Lord\", "Your Name Here", ten
/// zero bytes at the start of the reserved block, "Set Me!".
void SetConfigDefaults(Setup& s);
/// Reads the stored record; a missing or short file ends the program.
void LoadConfig(Setup& s);
/// Reads the stored record, or takes the defaults when there is none that
/// can be read whole. The file itself is left as it is.
void LoadOrCreateConfig(Setup& s);
/// The configuration of a game the sysop has just chosen: the stored
/// record when the file holds a whole one (true), otherwise a fresh record
/// with the defaults (false). A read fault other than a short file ends
/// the program.
bool LoadChosenConfig(Setup& s);
/// Stores the record as the file's one record, replacing the file whole.
void SaveConfig(Setup& s);

}  // namespace setup
