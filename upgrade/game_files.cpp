#include "upgrade/game_files.h"

#include "kit/addon.h"
#include "kit/files.h"

namespace upgrade {


Text ConfigFileName(const Dos& dos, uint8_t n) { return kit::Cut(kit::GameDirOf(dos, n) + "Korvane.Cfg"); }

Text OldPlayerFileName(const Dos& dos, uint8_t n) { return kit::Cut(kit::GameDirOf(dos, n) + "Players.Krv"); }

}  // namespace upgrade
