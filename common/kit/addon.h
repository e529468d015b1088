// What both programs know of the add-on's place: the directory of each game
// under the program's directory, and the add-on's entry in LORD's list of
// add-ons.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/text.h"
#include "platform/dos.h"

namespace kit {

/// The longest name either program puts under its own directory; the
/// program's directory must leave DOS room for it.
inline constexpr std::string_view kLongestGameFile = "Korv255\\Korvane.Cfg";

/// The title line of the entry, the same for every game.
inline constexpr std::string_view kTitleLine = "`8The H`7ollo`%w of t`7he Ko`8rvane";

/// The directory of game `n`: the upper-cased program directory, "Korv",
/// the number and a backslash, as "C:\DOORS\KORV\Korv3\".
Text GameDirOf(const platform::Dos& dos, uint8_t n);
/// The tail of game `n`'s launch line: "Go-HOTK.BAT /N* /E 3".
Text EntryKey(uint8_t n);
/// The launch line of game `n`: "Call C:\DOORS\KORV\Go-HOTK.BAT /N* /E 3".
Text LaunchLine(const platform::Dos& dos, uint8_t n);

}  // namespace kit
