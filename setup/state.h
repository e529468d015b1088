// What the screens of setup share for the whole run: the current game, its
// directory, the configuration in memory, and the LORD directory that the
// launcher batch names when setup ends.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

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

  /// A game's LORD directory as a configuration file holds it.
  struct GameLord {
    uint8_t game;
    Text lord;
  };
  /// The LORD directory of the last configuration read from its file or
  /// saved in this run, which the batch names: every game's launch line
  /// calls that one batch, so a game without a configuration (whose
  /// record in memory holds the defaults) must not put its defaults there.
  std::optional<GameLord> batch_lord;
  /// The different LORD directories (in DOS's sense: letter case aside,
  /// with or without the last backslash) that those configurations named.
  std::vector<Text> lords_seen;
};

}  // namespace setup
