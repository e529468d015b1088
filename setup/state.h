// What the screens of setup share for the whole run: the current game, its
// directory and the configuration in memory.
#pragma once

#include <cstdint>

#include "dos/dos.h"
#include "kit/records.h"
#include "kit/text.h"

namespace setup {

using kit::Text;
using platform::Dos;

struct State {
  explicit State(Dos& d) : dos(d) {}

  Dos& dos;
  uint8_t GameNumber = 1;  // 0 to 255; arithmetic on it wraps
  Text GameDir;            // "C:\DOORS\KORV\Korv1\"
  kit::ConfigRecord config;
};

}  // namespace setup
