// The configuration of one game carried from the 777-byte record of
// version 1.0 to the 1033-byte ConfigRecord of version 1.5.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kit/backup.h"
#include "kit/records.h"
#include "upgrade/convert_records.h"

namespace upgrade {

/// The configuration record of version 1.0: LordPath, SysopName and the
/// reserved block, laid out as the first 777 bytes of a ConfigRecord.
struct OldConfigRecord : kit::ConfigFields<kit::kOldConfigSize> {};

/// The 1.5 record for a 1.0 one: the three old fields byte for byte, and
/// "Set Me!" as GszPath, as a fresh configuration has it.
kit::ConfigRecord ConvertConfigRecord(const OldConfigRecord& old);
/// The same, from the 777 bytes at `from` into the 1033 bytes at `to`.
void ConvertConfigBytes(const uint8_t* from, uint8_t* to);

/// True when the file's size is a whole number of 1.5 records and not of
/// 1.0 records: a configuration that needs no conversion.
bool IsNewLayoutConfig(Dos& dos, const Text& name);

/// Converts every record of the game's configuration file to the 1.5
/// layout, the file keeping its name, as one rewrite of `batch` under the
/// file's lock; one already in the 1.5 layout is left as it is. The 1.0
/// file is kept in `backup` (when given) before the 1.5 file takes its
/// place. A file that cannot be converted ends the program.
void ConvertConfig(kit::RewriteBatch& batch, Dos& dos, uint8_t n, kit::Backup* backup = nullptr);

}  // namespace upgrade
