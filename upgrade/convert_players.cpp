#include "upgrade/convert_players.h"

#include <cstring>

#include "kit/game_files.h"
#include "kit/files.h"
#include "kit/records.h"

namespace upgrade {

PlayerRecord ConvertPlayerRecord(const OldPlayerRecord& old) {
  using O = OldPlayerRecord;
  using P = PlayerRecord;
  PlayerRecord rec;
  const uint8_t* from = old.bytes.data();
  uint8_t* to = rec.bytes.data();
  kit::CopyTextField(to + P::kName, from + O::kName, 50);
  std::memcpy(to + P::kBytes, from + O::kBytes, 6);
  std::memcpy(to + P::kLong1, from + O::kLong1, 4);
  to[P::kSmall] = from[O::kSmall];  // little-endian: the high byte stays 0
  to[P::kSmall + 1] = 0;
  std::memcpy(to + P::kLong2, from + O::kLong2, 4);
  std::memcpy(to + P::kWord, from + O::kWord, 2);
  to[P::kByte] = from[O::kByte];
  kit::CopyTextField(to + P::kText, from + O::kText, 255);
  to[P::kNew] = 0;
  return rec;
}

Text OldPlayerFileName(const Dos& dos, uint8_t n) { return kit::AsText(kit::GameDirOf(dos, n) + "Players.Krv"); }

// The 1.5 file is in place, on the disk, before the 1.0 file goes. A run
// that stops before the replace leaves the 1.0 file to the next run; one
// that stops between the replace and the delete makes the next run convert
// the same 1.0 file into the same 1.5 file again.
void ConvertPlayers(Dos& dos, uint8_t n) {
  const Text old_name = OldPlayerFileName(dos, n);
  const Text new_name = kit::AsText(kit::GameDirOf(dos, n) + "Player.Krv");
  kit::RewriteFile(dos, kit::Rewrite{.target = new_name}, [&](kit::NewFile& out) {
    ConvertRecords(dos, old_name, out, ConvertPlayerRecord);
    return true;
  });
  kit::DeleteIfExists(dos, old_name);
}

}  // namespace upgrade
