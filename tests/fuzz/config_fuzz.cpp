// A game's configuration as setup meets it: any bytes as Korvane.Cfg, then
// Setup Options with every field kept, then quit. setup ends, and either
// saves one whole record whose fields are completed and kept in bounds and
// whose other bytes are the file's own, or fails at the start and leaves
// the file as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "kit/records.h"
#include "setup/main_menu.h"

namespace {

constexpr const char* kConfig = "DOORS/KORV/Korv1/Korvane.Cfg";

bool HasLowerCase(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(fuzz::Bytes(data, size));
  fuzz::FuzzMachine fm;
  fm.m.tree.Put(kConfig, bytes);
  using testing_support::key::kEnter;
  fm.m.term.Keys({'1', kEnter, kEnter, kEnter, kEnter, 'q', 'y'});
  const auto end = fm.Run([](platform::Dos& dos) { setup::RunSetup(dos); });
  FUZZ_CHECK(end.has_value());
  const std::string saved = fm.m.tree.Get(kConfig);
  if (end->code != 0) {
    // A record that cannot be read whole ends setup at its start.
    FUZZ_CHECK(bytes.size() < kit::ConfigRecord::kSize);
    FUZZ_CHECK(saved == bytes);
    return 0;
  }
  FUZZ_CHECK(bytes.size() >= kit::ConfigRecord::kSize);
  FUZZ_CHECK(saved.size() == kit::ConfigRecord::kSize);
  kit::ConfigRecord config;
  std::copy(saved.begin(), saved.end(), config.bytes.begin());
  // LORD's directory ends with a backslash, unless the text is full.
  const kit::Text lord = config.LordPath();
  FUZZ_CHECK(lord.size() == kit::kTextMax || (!lord.empty() && lord.back() == '\\'));
  FUZZ_CHECK(!HasLowerCase(config.LordPath()) && !HasLowerCase(config.SysopName()) && !HasLowerCase(config.GszPath()));
  // The reserved block is carried byte for byte.
  const size_t reserved = kit::ConfigRecord::kReserved;
  FUZZ_CHECK(saved.compare(reserved, kit::ConfigRecord::kReservedSize, bytes, reserved,
                           kit::ConfigRecord::kReservedSize) == 0);
  return 0;
}
