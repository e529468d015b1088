// The add-on's line in LORD's list of add-ons, "3rdparty.dat": version 1.0
// started the game executable directly, version 1.5 calls the launcher
// batch. One game's line is converted at a time.
#pragma once

#include <cstdint>

#include "upgrade/convert_records.h"

namespace upgrade {

/// The 1.0 first line of game n's entry: "C:\BBS\ADDON\Korvane /N* /E 3".
Text OldLaunchLine(const Dos& dos, uint8_t n);

/// Rewrites the list in the LORD directory that game n's configuration
/// names, every line that equals the game's 1.0 line replaced by its 1.5
/// launch line and every other line carried over unchanged. True when a
/// line was replaced.
bool ConvertEntry(Dos& dos, uint8_t n);

}  // namespace upgrade
