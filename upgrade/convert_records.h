// The conversion of a file of fixed-size records of one layout into a new
// file of another, record by record, as upgrade converts the configuration
// and the player file of each game. The files of a game lie in its
// directory under the program's own, whatever the current directory is.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

#include "kit/files.h"
#include "kit/game_files.h"
#include "kit/record_file.h"
#include "kit/rewrite.h"
#include "kit/text.h"
#include "platform/dos.h"

namespace upgrade {

using kit::Text;
using platform::Dos;

/// The configuration of game `n`, "Korvane.Cfg" in its directory, in
/// either layout.
inline Text ConfigFileOf(const Dos& dos, uint8_t n) { return kit::ConfigFileName(kit::GameDirOf(dos, n)); }

/// Converts the records of the file `from` one by one with `convert`,
/// appending each to `out`. Records keep their order and number; a file
/// that is not a whole number of records ends the program, at the place of
/// the caller.
template <class Old, class New>
void ConvertRecords(Dos& dos, const Text& from, kit::NewFile& out, New (*convert)(const Old&),
                    const std::source_location& where = std::source_location::current()) {
  kit::RecordFile old_file(dos, from, Old::kSize);
  old_file.Reset(where, 1);
  Old old;
  while (!old_file.Eof(where, 2)) {
    old_file.Read(old.bytes.data(), where, 3);
    const New rec = convert(old);
    out.Write(std::string_view(reinterpret_cast<const char*>(rec.bytes.data()), rec.bytes.size()));
  }
  old_file.Close(where, 4);
}

}  // namespace upgrade
