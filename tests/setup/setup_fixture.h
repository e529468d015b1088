// A setup program on a scratch BBS tree: LORD in C:\LORD, the kit in
// C:\DOORS\KORV, with helpers to lay out LORD's files and configurations.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bbs.h"
#include "kit/records.h"
#include "machine.h"
#include "setup/game_dir.h"
#include "setup/main_menu.h"
#include "setup/state.h"

namespace setup_test {

using namespace testing_support;

/// A 1033-byte configuration record.
inline std::string ConfigBytes(const std::string& lord, const std::string& sysop = "SYSOP",
                               const std::string& gsz = "C:\\GSZ.EXE", uint8_t reserved_fill = 0) {
  kit::ConfigRecord r;
  r.bytes.fill(0);
  std::fill(r.bytes.begin() + kit::ConfigRecord::kReserved,
            r.bytes.begin() + kit::ConfigRecord::kReserved + kit::ConfigRecord::kReservedSize, reserved_fill);
  r.SetLordPath(lord);
  r.SetSysopName(sysop);
  r.SetGszPath(gsz);
  return std::string(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
}

/// Game 1's directory as the fixture's setup makes it where none stood:
/// the name DOS stores, in capitals.
inline const std::string kGame1Dir = "DOORS/KORV/KORV1/";

class SetupTest : public ::testing::Test {
 protected:
  SetupTest() : s(SetupStateFor(m, 1, "")) {
    m.tree.MakeDir("LORD");
    setup::EnsureGameDir(s);
  }

  /// Runs the whole program on the keys given.
  std::optional<ProgramEnded> RunSetup(std::initializer_list<int> keys) {
    m.term.Keys(keys);
    return m.Run([](platform::Dos& dos) { setup::RunSetup(dos); });
  }
  /// Runs one operation on the program state `s`.
  std::optional<ProgramEnded> RunOp(std::initializer_list<int> keys, const std::function<void(setup::State&)>& op) {
    m.term.Keys(keys);
    return m.Run([&](platform::Dos&) { op(s); });
  }
  /// The screen as it was when the program asked for its n-th key (0-based).
  const platform::TextScreen& AtKey(size_t n) const { return m.term.at_key().at(n); }
  std::string RowAt(size_t n, int y) const { return AtKey(n).RowText(y); }

  void UseLord(const std::string& lord_path) { s.config.SetLordPath(lord_path); }

  Machine m;
  setup::State s;
};

}  // namespace setup_test
