// The add-on's entry in LORD's list of add-ons, as both programs write it:
// a launch line that calls the launcher batch with the game number, and a
// title line.
#pragma once

#include <cstdint>
#include <string_view>

#include "dos/dos.h"
#include "kit/text.h"

namespace kit {

/// The title line of the entry, the same for every game.
inline constexpr std::string_view kTitleLine = "`8The H`7ollo`%w of t`7he Ko`8rvane";

/// The tail of game `n`'s launch line: "Go-HOTK.BAT /N* /E 3".
Text EntryKey(uint8_t n);
/// The launch line of game `n`: "Call C:\DOORS\KORV\Go-HOTK.BAT /N* /E 3".
Text LaunchLine(const platform::Dos& dos, uint8_t n);
/// The launch line that version 1.0 wrote for game `n`, which called the
/// game's program directly: "C:\DOORS\KORV\Korvane /N* /E 3".
Text OldLaunchLine(const platform::Dos& dos, uint8_t n);

}  // namespace kit
