// The player file of one game carried from the 325-byte records of
// version 1.0 ("Players.Krv") to the 327-byte records of version 1.5
// ("Player.Krv"). The fields are moved by their type only, so they are
// known by their place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kit/backup.h"
#include "upgrade/convert_records.h"

namespace upgrade {

/// A player of version 1.0, 325 bytes.
struct OldPlayerRecord {
  static constexpr size_t kSize = 325;
  static constexpr size_t kName = 0;    // text of at most 50 characters
  static constexpr size_t kBytes = 51;  // six 8-bit values, 51 to 56
  static constexpr size_t kLong1 = 57;  // 32-bit value
  static constexpr size_t kSmall = 61;  // unsigned 8-bit value, widened in 1.5
  static constexpr size_t kLong2 = 62;  // 32-bit value
  static constexpr size_t kWord = 66;   // 16-bit value
  static constexpr size_t kByte = 68;   // 8-bit value
  static constexpr size_t kText = 69;   // text of at most 255 characters

  std::array<uint8_t, kSize> bytes{};
};

/// A player of version 1.5, 327 bytes: the value at 61 is 16 bits wide,
/// which moves every later field one byte up, and one byte is new at 326.
struct PlayerRecord {
  static constexpr size_t kSize = 327;
  static constexpr size_t kName = 0;
  static constexpr size_t kBytes = 51;
  static constexpr size_t kLong1 = 57;
  static constexpr size_t kSmall = 61;  // 16-bit value
  static constexpr size_t kLong2 = 63;
  static constexpr size_t kWord = 67;
  static constexpr size_t kByte = 69;
  static constexpr size_t kText = 70;
  static constexpr size_t kNew = 326;  // 8-bit value, 0 after a conversion

  std::array<uint8_t, kSize> bytes{};
};

/// The 1.5 record for a 1.0 one. Each text is written by its length byte
/// and characters only; the bytes behind them are zero.
PlayerRecord ConvertPlayerRecord(const OldPlayerRecord& old);
/// The same, from the 325 bytes at `from` into the 327 bytes at `to`.
void ConvertPlayerBytes(const uint8_t* from, uint8_t* to);

/// The player file of version 1.0 of game `n`, "Players.Krv".
Text OldPlayerFileName(const Dos& dos, uint8_t n);

/// Replaces the game's 1.0 player file by a 1.5 "Player.Krv" holding the
/// same players in the same order, with the 1.0 file's owner, group,
/// permissions and ACL, as one rewrite of `batch`: the 1.0 file is removed
/// once the 1.5 file is in place and on the disk, if it still is the file
/// that was converted. The 1.0 file, and a Player.Krv that stood before,
/// are kept in `backup` (when given) before the 1.5 file takes its place.
/// A file that cannot be converted, or that changed meanwhile, ends the
/// program.
void ConvertPlayers(kit::RewriteBatch& batch, Dos& dos, uint8_t n, kit::Backup* backup = nullptr);

}  // namespace upgrade
