// Where upgrade finds the files of one game: in the game's directory under
// the program's own directory, "Korv" and the game number, whatever the
// current directory is.
#pragma once

#include <cstdint>

#include "kit/files.h"
#include "kit/record_file.h"
#include "kit/text.h"
#include "platform/dos.h"

namespace upgrade {

using kit::Text;
using platform::Dos;

/// The game's configuration, "Korvane.Cfg", in either layout.
Text ConfigFileName(const Dos& dos, uint8_t n);
/// The game's player file of version 1.0, "Players.Krv".
Text OldPlayerFileName(const Dos& dos, uint8_t n);

/// Converts the records of the file `from` one by one with `convert` into
/// the file `temp`, pushes that to the disk and renames it to `to`: `to`
/// holds its old content or the complete new one at every moment. Records
/// keep their order and number; a failure ends the program.
template <class Old, class New>
void ConvertRecordFile(Dos& dos, const Text& from, const Text& temp, const Text& to, New (*convert)(const Old&)) {
  kit::RecordFile old_file(dos, from, Old::kSize);
  old_file.Reset();
  kit::RecordFile new_file(dos, temp, New::kSize);
  new_file.Rewrite();
  Old old;
  while (!old_file.Eof()) {
    old_file.Read(old.bytes.data());
    new_file.Write(convert(old).bytes.data());
  }
  old_file.Close();
  new_file.Commit();
  new_file.Close();
  kit::ReplaceFile(dos, temp, to);
}

}  // namespace upgrade
