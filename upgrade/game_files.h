// Where upgrade finds the files of one game: in the game's directory under
// the program's own directory, "Korv" and the game number, whatever the
// current directory is.
#pragma once

#include <cstdint>

#include "kit/text.h"
#include "platform/dos.h"

namespace upgrade {

using kit::Text;
using platform::Dos;

/// The game's configuration, "Korvane.Cfg", in either layout.
Text ConfigFileName(const Dos& dos, uint8_t n);
/// The game's player file of version 1.0, "Players.Krv".
Text OldPlayerFileName(const Dos& dos, uint8_t n);

}  // namespace upgrade
