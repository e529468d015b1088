// A game's configuration as setup meets it: any bytes as Korvane.Cfg of the
// game the input's first byte names (game 1, which setup starts with, or
// another one chosen with G), then Setup Options with the Zmodem driver's
// path kept or typed (as the second byte picks) and the other fields kept,
// then quit. setup ends, and either saves one whole record whose fields are
// completed and kept in bounds and whose other bytes are the file's own (or,
// where the file holds no whole record, the defaults), or fails at the
// start and leaves the file as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "kit/records.h"
#include "setup/main_menu.h"

namespace {

using testing_support::key::kEnter;
using testing_support::key::kPgUp;

// What is typed for the Zmodem driver's path: nothing (the value stays), a
// directory with or without its backslash, a file, the placeholder.
constexpr std::string_view kTyped[] = {"", "c:\\zmodem", "d:\\gsz\\", "c:\\bin\\dsz.com", "set me!"};

bool HasLowerCase(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// A Zmodem driver's path as Setup Options stores it: a directory gets the
// file "GSZ.EXE" (after a backslash), a path that names a file (it holds a
// ".") and the placeholder stay as they are.
std::string Completed(std::string gsz) {
  if (gsz == "SET ME!" || gsz.find('.') != std::string::npos) return gsz;
  if (gsz.empty() || gsz.back() != '\\') gsz += '\\';
  return (gsz + "GSZ.EXE").substr(0, kit::kTextMax);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in = fuzz::Bytes(data, size);
  const uint8_t game = fuzz::TakeByte(in);
  const std::string_view typed = kTyped[fuzz::TakeByte(in) % std::size(kTyped)];
  const std::string bytes(in);
  const std::string config_file = "DOORS/KORV/Korv" + std::to_string(game) + "/Korvane.Cfg";
  fuzz::FuzzMachine fm;
  fm.m.tree.Put(config_file, bytes);
  if (game != 1) {
    // Game 1 has no configuration: its advice, then G and the game's
    // number, reached by tens (PgUp) and ones (+) from 1.
    fm.m.term.Keys({' ', 'G'});
    const uint8_t steps = static_cast<uint8_t>(game - 1);
    for (int i = 0; i < steps / 10; ++i) fm.m.term.Push(kPgUp);
    for (int i = 0; i < steps % 10; ++i) fm.m.term.Push('+');
    fm.m.term.Push(kEnter);
  }
  fm.m.term.Keys({'1', kEnter});
  fm.m.term.Type(std::string(typed));
  fm.m.term.Keys({kEnter, kEnter, kEnter, 'q', 'y'});
  const auto end = fm.Run([](platform::Dos& dos) { setup::RunSetup(dos); });
  FUZZ_CHECK(end.has_value());
  const std::string saved = fm.m.tree.Get(config_file);
  const bool whole = bytes.size() >= kit::ConfigRecord::kSize;
  if (end->code != 0) {
    // A record of game 1 that cannot be read whole ends setup at its start.
    FUZZ_CHECK(game == 1 && !whole);
    FUZZ_CHECK(saved == bytes);
    return 0;
  }
  FUZZ_CHECK(whole || game != 1);
  FUZZ_CHECK(saved.size() == kit::ConfigRecord::kSize);
  kit::ConfigRecord config;
  std::copy(saved.begin(), saved.end(), config.bytes.begin());
  kit::ConfigRecord before;
  if (whole) {
    std::copy_n(bytes.begin(), kit::ConfigRecord::kSize, before.bytes.begin());
  } else {
    // A file without a whole record: the fields take setup's defaults.
    FUZZ_CHECK(config.LordPath() == "C:\\LORD\\");
    FUZZ_CHECK(config.SysopName() == "YOUR NAME HERE");
    before.SetGszPath("Set Me!");
  }
  // LORD's directory ends with a backslash, unless the text is full.
  const kit::Text lord = config.LordPath();
  FUZZ_CHECK(lord.size() == kit::kTextMax || (!lord.empty() && lord.back() == '\\'));
  FUZZ_CHECK(!HasLowerCase(config.LordPath()) && !HasLowerCase(config.SysopName()) && !HasLowerCase(config.GszPath()));
  // The Zmodem driver's path is the one kept or typed, completed.
  FUZZ_CHECK(config.GszPath() == Completed(kit::UpperText(typed.empty() ? before.GszPath() : std::string(typed))));
  // The reserved block is carried byte for byte.
  const size_t reserved = kit::ConfigRecord::kReserved;
  if (whole) {
    FUZZ_CHECK(saved.compare(reserved, kit::ConfigRecord::kReservedSize, bytes, reserved,
                             kit::ConfigRecord::kReservedSize) == 0);
  }
  return 0;
}
