#include "kit/game_files.h"

#include "kit/files.h"

namespace kit {

Text GameDirOf(const platform::Dos& dos, uint8_t n) {
  return AsText(ProgramDirUpper(dos) + "Korv" + NumberText(n) + "\\");
}

Text ConfigFileName(std::string_view game_dir) { return AsText(Text(game_dir) + "Korvane.Cfg"); }

}  // namespace kit
