// The record layouts: any bytes as a configuration record give fields in
// bounds that store back to the same bytes, and notes on its LORD path
// that fit the screen; any bytes as records of version 1.0 convert to the
// layout of 1.5 and back to the same fields.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "dos/cp437.h"
#include "dos/printed_lines.h"
#include "fuzz_support.h"
#include "kit/dos_names.h"
#include "kit/records.h"
#include "upgrade/convert_config.h"
#include "upgrade/convert_players.h"

namespace {

using kit::ConfigRecord;
using upgrade::OldConfigRecord;
using upgrade::OldPlayerRecord;
using upgrade::PlayerRecord;

template <size_t N>
std::array<uint8_t, N> Record(std::string_view in) {
  std::array<uint8_t, N> bytes{};
  std::copy_n(in.begin(), std::min(in.size(), N), bytes.begin());
  return bytes;
}

// A text field of `capacity` characters: read in bounds, stored back as
// the same bytes; a text stored reads back cut to the capacity, and the
// bytes behind it keep what they held.
template <size_t N>
void CheckField(const std::array<uint8_t, N>& bytes, size_t at, size_t capacity, std::string_view text) {
  const kit::Text held = kit::GetTextField(&bytes[at], capacity);
  FUZZ_CHECK(held.size() <= capacity);
  std::array<uint8_t, N> again = bytes;
  if (bytes[at] <= capacity) {
    kit::SetTextField(&again[at], capacity, held);
    FUZZ_CHECK(again == bytes);
  }
  kit::SetTextField(&again[at], capacity, text);
  FUZZ_CHECK(kit::GetTextField(&again[at], capacity) == text.substr(0, capacity));
  const size_t used = 1 + std::min(text.size(), capacity);
  FUZZ_CHECK(std::equal(again.begin(), again.begin() + at, bytes.begin()));
  FUZZ_CHECK(std::equal(again.begin() + at + used, again.end(), bytes.begin() + at + used));
}

// The notes on the LORD path's names that DOS cannot use, fitted as the
// closing screen fits them: each line at most 80 columns there.
void CheckNotes(const kit::Text& path) {
  const std::vector<kit::Text> names = kit::NonDosNames(path);
  for (const kit::Text& name : names) {
    FUZZ_CHECK(!name.empty() && name.find('\\') == std::string::npos && !kit::IsDosName(name));
  }
  const std::vector<std::string> notes = kit::NonDosNameNotes({path});
  FUZZ_CHECK(notes.size() <= names.size());
  for (const std::string& note : notes) {
    for (const std::string& line :
         platform::FitLineList(platform::Cp437ToUtf8(note).value_or(note), 80, platform::CountedAs::kScreen)) {
      FUZZ_CHECK(platform::Utf8ToCp437Shown(line).size() <= 80);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in = fuzz::Bytes(data, size);
  const std::string_view text = in.substr(0, 300);

  // The configuration of 1.5, and its notes.
  ConfigRecord config;
  config.bytes = Record<ConfigRecord::kSize>(in);
  CheckField(config.bytes, ConfigRecord::kLordPath, 255, text);
  CheckField(config.bytes, ConfigRecord::kSysopName, 255, text);
  CheckField(config.bytes, ConfigRecord::kGszPath, 255, text);
  CheckNotes(config.LordPath());

  // A configuration of 1.0 keeps its 777 bytes in the 1.5 layout.
  OldConfigRecord old_config;
  old_config.bytes = Record<OldConfigRecord::kSize>(in);
  const ConfigRecord converted = upgrade::ConvertConfigRecord(old_config);
  FUZZ_CHECK(std::equal(old_config.bytes.begin(), old_config.bytes.end(), converted.bytes.begin()));
  FUZZ_CHECK(converted.GszPath() == "Set Me!");

  // A player of 1.0 moves to the 1.5 layout and back: every field as it
  // was, the texts by their characters.
  OldPlayerRecord old_player;
  old_player.bytes = Record<OldPlayerRecord::kSize>(in);
  const PlayerRecord player = upgrade::ConvertPlayerRecord(old_player);
  using O = OldPlayerRecord;
  using P = PlayerRecord;
  const auto& o = old_player.bytes;
  const auto& p = player.bytes;
  FUZZ_CHECK(kit::GetTextField(&p[P::kName], 50) == kit::GetTextField(&o[O::kName], 50));
  FUZZ_CHECK(kit::GetTextField(&p[P::kText], 255) == kit::GetTextField(&o[O::kText], 255));
  FUZZ_CHECK(std::memcmp(&p[P::kBytes], &o[O::kBytes], 6) == 0);
  FUZZ_CHECK(std::memcmp(&p[P::kLong1], &o[O::kLong1], 4) == 0);
  FUZZ_CHECK(p[P::kSmall] == o[O::kSmall] && p[P::kSmall + 1] == 0);
  FUZZ_CHECK(std::memcmp(&p[P::kLong2], &o[O::kLong2], 4) == 0);
  FUZZ_CHECK(std::memcmp(&p[P::kWord], &o[O::kWord], 2) == 0);
  FUZZ_CHECK(p[P::kByte] == o[O::kByte] && p[P::kNew] == 0);
  // Behind each text, zeros.
  const size_t name_end = P::kName + 1 + p[P::kName];
  const size_t text_end = P::kText + 1 + p[P::kText];
  FUZZ_CHECK(std::all_of(&p[name_end], &p[P::kBytes], [](uint8_t b) { return b == 0; }));
  FUZZ_CHECK(std::all_of(p.begin() + text_end, p.begin() + P::kNew, [](uint8_t b) { return b == 0; }));
  return 0;
}
