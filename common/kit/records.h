// The record layouts both programs know, byte for byte as they lie in the
// files: text fields are a length byte followed by the characters, and the
// bytes behind the characters are left as they are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/text.h"

namespace kit {

/// The text held in a field of `capacity` characters at `field`.
Text GetTextField(const uint8_t* field, size_t capacity);
/// Stores `text`, cut to `capacity`, as the field's length byte and
/// characters; the bytes behind the new characters keep what they held.
void SetTextField(uint8_t* field, size_t capacity, std::string_view text);

/// Copies the text of the field at `from` into the field at `to`, cut to
/// `capacity` characters, by its length byte and characters only.
void CopyTextField(uint8_t* to, const uint8_t* from, size_t capacity);

/// The fields that both layouts of a game's configuration hold, at the
/// same places: version 1.0's record of `Size` 777 bytes is the first part
/// of version 1.5's.
template <size_t Size>
struct ConfigFields {
  static constexpr size_t kSize = Size;
  static constexpr size_t kLordPath = 0;
  static constexpr size_t kSysopName = 256;
  static constexpr size_t kReserved = 512;
  static constexpr size_t kReservedSize = 265;

  Text LordPath() const { return GetTextField(&bytes[kLordPath], 255); }
  Text SysopName() const { return GetTextField(&bytes[kSysopName], 255); }
  void SetLordPath(std::string_view t) { SetTextField(&bytes[kLordPath], 255, t); }
  void SetSysopName(std::string_view t) { SetTextField(&bytes[kSysopName], 255, t); }

  std::array<uint8_t, Size> bytes{};
};

/// The configuration of one game, "Korvane.Cfg": 1033 bytes, the Zmodem
/// driver's path behind the fields of version 1.0.
struct ConfigRecord : ConfigFields<1033> {
  static constexpr size_t kGszPath = 777;

  Text GszPath() const { return GetTextField(&bytes[kGszPath], 255); }
  void SetGszPath(std::string_view t) { SetTextField(&bytes[kGszPath], 255, t); }
};

/// The size of version 1.0's configuration record: it ends where the
/// Zmodem driver's path begins.
inline constexpr size_t kOldConfigSize = ConfigRecord::kGszPath;

}  // namespace kit
