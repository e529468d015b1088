// The conversion of a file of fixed-size records of one layout into a new
// file of another, record by record, as upgrade converts the configuration
// and the player file of each game. The files of a game lie in its
// directory under the program's own, whatever the current directory is.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "kit/files.h"
#include "kit/game_files.h"
#include "kit/record_file.h"
#include "kit/rewrite.h"
#include "kit/text.h"

namespace upgrade {

using kit::Text;
using platform::Dos;

/// The configuration of game `n`, "Korvane.Cfg" in its directory, in
/// either layout.
inline Text ConfigFileOf(const Dos& dos, uint8_t n) { return kit::ConfigFileName(kit::GameDirOf(dos, n)); }

/// Opens the file `from` of records of `record_size` bytes for the
/// conversion and returns the number of its records; a file that is not a
/// whole number of them ends the program, at the place of the caller.
inline uint64_t OpenWholeRecords(Dos& dos, kit::RecordFile& file, const Text& from, size_t record_size,
                                 const std::source_location& where) {
  file.Reset(where, 1);
  if (file.size() % record_size != 0) {
    const std::string why = "its " + std::to_string(file.size()) + " bytes are no whole number of records of " +
                            std::to_string(record_size) + " bytes";
    kit::Fail(dos, platform::DosError::kDiskReadError, kit::Doing{"Reading", from, why}, where, 3);
  }
  return file.size() / record_size;
}

/// Converts the records of the file `from` with `convert` (one record of
/// the old layout in, one of the new layout out) into `out`, many records
/// at a time, and returns the version of the file it read. Records keep
/// their order and number; a file that is not a whole number of records
/// ends the program before a byte is written, at the place of the caller.
template <class Old, class New>
platform::FileVersion ConvertRecords(Dos& dos, const Text& from, kit::NewFile& out,
                                     void (*convert)(const uint8_t*, uint8_t*),
                                     const std::source_location& where = std::source_location::current()) {
  constexpr size_t kRecordsPerRead = 1024;
  kit::RecordFile old_file(dos, from, Old::kSize);
  OpenWholeRecords(dos, old_file, from, Old::kSize, where);
  out.ContentFrom(old_file.handle());
  std::vector<uint8_t> in(kRecordsPerRead * Old::kSize);
  while (const size_t n = old_file.ReadMany(in.data(), kRecordsPerRead, where, 3)) {
    uint8_t* to = out.Append(n * New::kSize);
    for (size_t i = 0; i < n; ++i) convert(&in[i * Old::kSize], to + i * New::kSize);
  }
  old_file.Close(where, 4);
  return old_file.version();
}

}  // namespace upgrade
