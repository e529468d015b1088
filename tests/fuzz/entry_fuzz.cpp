// The add-on's lines in LORD's list: any bytes as 3rdparty.dat. setup's
// install puts the game's entry on top and keeps every other line in its
// order; uninstall takes out just the entry (the game's launch lines, and
// a title line only where it directly follows one), and a second install
// gives the first one's list again. upgrade replaces exactly the lines
// that are the game's line of 1.0, and keeps every other line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kit/entry.h"
#include "kit/records.h"
#include "kit/text_file.h"
#include "setup/addon_entry.h"
#include "setup/game_dir.h"
#include "upgrade/convert_config.h"
#include "upgrade/convert_entry.h"

namespace {

constexpr const char* kList = "LORD/3rdparty.dat";

// The list's lines as the kit reads LORD's files: whole, whatever ends them.
std::vector<std::string> Lines(fuzz::FuzzMachine& fm) {
  std::vector<std::string> lines;
  FUZZ_CHECK(!fm.Run([&](platform::Dos& dos) {
    kit::TextFile in(dos, "C:\\LORD\\3rdparty.dat", kit::LineRule::kKeepWhole);
    in.Reset();
    while (!in.Eof()) lines.emplace_back(in.ReadLnView());
    in.Close();
  }));
  return lines;
}

// `lines` without the entry of the game whose launch lines end in `key`:
// every such launch line, and each title line that directly follows one.
std::vector<std::string> WithoutEntry(const std::vector<std::string>& lines, const std::string& key) {
  std::vector<std::string> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool launch = setup::IsOwnLaunchLine(key, lines[i]);
    const bool title = lines[i] == kit::kTitleLine && i > 0 && setup::IsOwnLaunchLine(key, lines[i - 1]);
    if (!launch && !title) out.push_back(lines[i]);
  }
  return out;
}

void CheckSetup(uint8_t game, const std::string& list) {
  fuzz::FuzzMachine fm;
  fm.m.tree.MakeDir("LORD");
  fm.m.tree.Put(kList, list);
  const std::vector<std::string> before = Lines(fm);
  setup::State s(fm.dos());
  bool installed_before = false;
  bool found = false;
  std::string first;
  FUZZ_CHECK(!fm.Run([&](platform::Dos&) {
    s.GameNumber = game;
    setup::ComputeGameDir(s);
    setup::EnsureGameDir(s);
    s.config.SetLordPath("C:\\LORD\\");
    installed_before = setup::RewriteList(s, true);
    first = fm.m.tree.Get(kList);
    found = setup::RewriteList(s, false);
  }));
  const std::vector<std::string> without = Lines(fm);
  const std::string key = kit::EntryKey(game);
  FUZZ_CHECK(found);
  FUZZ_CHECK(without == WithoutEntry(before, key));
  bool again = true;
  FUZZ_CHECK(!fm.Run([&](platform::Dos&) { again = setup::RewriteList(s, true); }));
  FUZZ_CHECK(!again);
  FUZZ_CHECK(fm.m.tree.Get(kList) == first);
  const std::vector<std::string> with = Lines(fm);
  FUZZ_CHECK(with.size() == without.size() + 2);
  FUZZ_CHECK(with[0] == kit::LaunchLine(fm.dos(), game) && with[1] == kit::kTitleLine);
  FUZZ_CHECK(std::equal(without.begin(), without.end(), with.begin() + 2));
  (void)installed_before;
}

void CheckUpgrade(uint8_t game, const std::string& list) {
  fuzz::FuzzMachine fm;
  fm.m.tree.MakeDir("LORD");
  fm.m.tree.Put(kList, list);
  upgrade::OldConfigRecord config;
  config.SetLordPath("C:\\LORD");
  fm.m.tree.Put("DOORS/KORV/Korv" + std::to_string(game) + "/Korvane.Cfg",
                std::string(config.bytes.begin(), config.bytes.end()));
  const std::vector<std::string> before = Lines(fm);
  FUZZ_CHECK(!fm.Run([&](platform::Dos& dos) { (void)upgrade::ConvertEntry(dos, game); }));
  const std::vector<std::string> after = Lines(fm);
  FUZZ_CHECK(after.size() == before.size());
  const std::string old_line = upgrade::OldLaunchLine(fm.dos(), game);
  const std::string new_line = kit::LaunchLine(fm.dos(), game);
  for (size_t i = 0; i < after.size(); ++i) FUZZ_CHECK(after[i] == (before[i] == old_line ? new_line : before[i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in = fuzz::Bytes(data, size);
  const uint8_t game = fuzz::TakeByte(in);
  const std::string list(in);
  CheckSetup(game, list);
  CheckUpgrade(game, list);
  return 0;
}
