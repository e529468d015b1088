#include "kit/addon.h"

#include "kit/files.h"

namespace kit {

Text GameDirOf(const platform::Dos& dos, uint8_t n) {
  return Cut(ProgramDirUpper(dos) + "Korv" + NumberText(n) + "\\");
}

Text EntryKey(uint8_t n) { return "Go-HOTK.BAT /N* /E " + NumberText(n); }

Text LaunchLine(const platform::Dos& dos, uint8_t n) { return Cut("Call " + ProgramDirUpper(dos) + EntryKey(n)); }

}  // namespace kit
