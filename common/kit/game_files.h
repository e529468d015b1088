// Where each game of the add-on keeps its files: the directory "Korv" and
// the game number under the program's own directory.
#pragma once

#include <cstdint>
#include <string_view>

#include "dos/dos.h"
#include "kit/text.h"

namespace kit {

/// The longest name either program puts under its own directory; the
/// program's directory must leave DOS room for it.
inline constexpr std::string_view kLongestGameFile = "Korv255\\Korvane.Cfg";

/// The directory of game `n`: the upper-cased program directory, "Korv",
/// the number and a backslash, as "C:\DOORS\KORV\Korv3\".
Text GameDirOf(const platform::Dos& dos, uint8_t n);
/// The configuration file of the game whose directory is `game_dir`.
Text ConfigFileName(std::string_view game_dir);

}  // namespace kit
