// The BBS the tests work on: LORD's files in C:\LORD, the kit in
// C:\DOORS\KORV, and the texts and the setup state that most tests start
// from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/entry.h"
#include "machine.h"
#include "setup/game_dir.h"
#include "setup/state.h"

namespace testing_support {

/// Lines joined with CR LF after each, as LORD's files hold them.
inline std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

/// The new files (".$$$") that stand in the tree: none once a rewrite is over.
inline std::vector<std::string> NewFilesIn(const TempTree& tree) {
  std::vector<std::string> out;
  for (const auto& [rel, bytes] : tree.Files()) {
    if (rel.find(".$$$") != std::string::npos) out.push_back(rel);
  }
  return out;
}

/// The title line of the add-on's entry in LORD's list.
inline const std::string kTitle(kit::kTitleLine);

/// The three lines of the news item that an install posts in Lognow.txt.
inline const std::vector<std::string> kNewsBlock = {
    "`2  `#DAVIR`2 found a path in the woods to another village!  Everyone",
    "`2  is excited by the discovery.  What secrets might this village hold?",
    "`.                                `2-`0=`2-`0=`2-`0=`2-",
};

/// setup's state of game `game` on `m`: its directory computed (not made)
/// and `lord` as LORD's directory in the configuration in memory.
inline setup::State SetupStateFor(Machine& m, uint8_t game = 1, const std::string& lord = "C:\\LORD\\") {
  setup::State s(*m.dos);
  s.GameNumber = game;
  setup::ComputeGameDir(s);
  s.config.SetLordPath(lord);
  return s;
}

}  // namespace testing_support
