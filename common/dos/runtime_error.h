// The runtime failure's line, "Runtime error 002 at 0001:02A4.", and the
// pair of numbers that names the failing place in it.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

#include "dos/dos_error.h"

namespace platform {

/// The fixed pair of hexadecimal numbers that names one failing place of a
/// program in its runtime error line.
struct Place {
  uint16_t segment;
  uint16_t offset;
};

/// The place of the call at `where`. The segment is the number of its
/// source file in the list of the programs' own files (made by the build, so
/// no two files share one); the offset is the line, and `step` (0 to 15)
/// in its top four bits tells apart the steps of a shared routine that all
/// fail at that one call.
Place PlaceOf(const std::source_location& where, int step = 0);

/// "Runtime error 002 at 0001:02A4." and CR LF.
std::string RuntimeErrorLine(DosError err, Place place);

}  // namespace platform
