#include "kit/entry.h"

#include "kit/files.h"

namespace kit {

Text EntryKey(uint8_t n) { return "Go-HOTK.BAT /N* /E " + NumberText(n); }

Text LaunchLine(const platform::Dos& dos, uint8_t n) { return AsText("Call " + ProgramDirUpper(dos) + EntryKey(n)); }

Text OldLaunchLine(const platform::Dos& dos, uint8_t n) {
  return AsText(ProgramDirUpper(dos) + "Korvane /N* /E " + NumberText(n));
}

}  // namespace kit
