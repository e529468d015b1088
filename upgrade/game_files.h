// Where upgrade finds the files of one game: in the game's directory under
// the program's own directory, "Korv" and the game number, whatever the
// current directory is.
#pragma once

#include <cstdint>

#include "kit/files.h"
#include "kit/record_file.h"
#include "kit/rewrite.h"
#include "kit/text.h"
#include "platform/dos.h"

namespace upgrade {

using kit::Text;
using platform::Dos;

/// The game's configuration, "Korvane.Cfg", in either layout.
Text ConfigFileName(const Dos& dos, uint8_t n);
/// The game's player file of version 1.0, "Players.Krv".
Text OldPlayerFileName(const Dos& dos, uint8_t n);

/// Converts the records of the file `from` one by one with `convert`,
/// appending each to `out`. Records keep their order and number; a file
/// that is not a whole number of records ends the program.
template <class Old, class New>
void ConvertRecords(Dos& dos, const Text& from, kit::NewFile& out, New (*convert)(const Old&)) {
  kit::RecordFile old_file(dos, from, Old::kSize);
  old_file.Reset();
  Old old;
  while (!old_file.Eof()) {
    old_file.Read(old.bytes.data());
    const New rec = convert(old);
    out.Write(std::string_view(reinterpret_cast<const char*>(rec.bytes.data()), rec.bytes.size()));
  }
  old_file.Close();
}

}  // namespace upgrade
