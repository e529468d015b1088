#include "dos/runtime_error.h"

#include <cstdio>
#include <string_view>

namespace platform {

// The programs' own source files, each named from its library's folder
// ("dos/dos.cpp", "setup/main.cpp"), sorted; written by the build.
extern const char* const kSourceFiles[];
extern const size_t kSourceFileCount;

// A file is found by the longest entry its path ends with: a header seen
// through a library's include link ends in the same name as its source.
Place PlaceOf(const std::source_location& where, int step) {
  const std::string_view file = where.file_name();
  size_t best = kSourceFileCount;
  size_t best_len = 0;
  for (size_t i = 0; i < kSourceFileCount; ++i) {
    const std::string_view entry = kSourceFiles[i];
    if (entry.size() <= best_len || !file.ends_with(entry)) continue;
    if (file.size() > entry.size() && file[file.size() - entry.size() - 1] != '/') continue;
    best = i;
    best_len = entry.size();
  }
  const uint16_t segment = best < kSourceFileCount ? static_cast<uint16_t>(best + 1) : 0xFFFF;
  return Place{segment, static_cast<uint16_t>((where.line() & 0xFFF) | ((step & 0xF) << 12))};
}

std::string RuntimeErrorLine(DosError err, Place place) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", Number(err), place.segment, place.offset);
  return line;
}

}  // namespace platform
