#include "upgrade/convert_players.h"

#include <cstring>
#include <memory>

#include "dos/cp437.h"

#include "kit/files.h"
#include "kit/game_files.h"
#include "kit/records.h"

namespace upgrade {

void ConvertPlayerBytes(const uint8_t* from, uint8_t* to) {
  using O = OldPlayerRecord;
  using P = PlayerRecord;
  std::memset(to, 0, P::kSize);
  kit::CopyTextField(to + P::kName, from + O::kName, 50);
  std::memcpy(to + P::kBytes, from + O::kBytes, 6);
  std::memcpy(to + P::kLong1, from + O::kLong1, 4);
  to[P::kSmall] = from[O::kSmall];  // little-endian: the high byte stays 0
  std::memcpy(to + P::kLong2, from + O::kLong2, 4);
  std::memcpy(to + P::kWord, from + O::kWord, 2);
  to[P::kByte] = from[O::kByte];
  kit::CopyTextField(to + P::kText, from + O::kText, 255);
}

PlayerRecord ConvertPlayerRecord(const OldPlayerRecord& old) {
  PlayerRecord rec;
  ConvertPlayerBytes(old.bytes.data(), rec.bytes.data());
  return rec;
}

Text OldPlayerFileName(const Dos& dos, uint8_t n) { return kit::AsText(kit::GameDirOf(dos, n) + "Players.Krv"); }

// The 1.5 file is in place, on the disk, before the 1.0 file goes, and the
// 1.0 file's entry is in the backup, on the disk, before that. A run
// that stops before the replace leaves the 1.0 file to the next run; one
// that stops between the replace and the delete makes the next run convert
// the same 1.0 file into the same 1.5 file again. A 1.0 file that changed
// after it was read (the 1.0 game still running) is kept, and the run
// ends: the next run converts it as it is then.
void ConvertPlayers(kit::RewriteBatch& batch, Dos& dos, uint8_t n, kit::Backup* backup) {
  const Text old_name = OldPlayerFileName(dos, n);
  const Text new_name = kit::AsText(kit::GameDirOf(dos, n) + "Player.Krv");
  auto read = std::make_shared<platform::FileVersion>();
  const std::source_location where = std::source_location::current();
  const std::string changed = platform::Cp437ToUtf8(old_name).value_or(old_name) +
                              " changed while upgrade converted it, so it is kept. Run upgrade again once the game of "
                              "version 1.0 is no longer running.";
  batch.Add(
      kit::Rewrite{.target = new_name, .access_of = old_name, .backup = backup},
      [&dos, old_name, read, changed](kit::NewFile& out) {
        *read = ConvertRecords<OldPlayerRecord, PlayerRecord>(dos, old_name, out, ConvertPlayerBytes);
        out.KeepOld(old_name, *read, changed);  // it is removed once the 1.5 file is in place
        return true;
      },
      [&batch, &dos, old_name, read, where, changed] {
        const platform::DosError err = dos.files().DeleteIfUnchanged(old_name, *read);
        if (err == platform::DosError::kFileChanged) dos.Fail(err, where, 5, changed);
        if (err == platform::DosError::kFileNotFound) return;
        kit::FailOnError(dos, err, where, 5);
        batch.Deleted(old_name, where);
      },
      where);
}

}  // namespace upgrade
