// What the sweeps of upgrade tell a watcher that only looks (the dry run):
// each step of a sweep as it runs, what each rewrite of LORD's list finds
// of the games' lines, and, as the rehearsal of every rewrite, the locks a
// rewrite comes to and the files it would replace. Without a watcher the
// sweeps run as they are and change the files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/rewrite.h"
#include "kit/text.h"

namespace upgrade {

class SweepWatcher : public kit::Rehearsal {
 public:
  /// The three sweeps, in their order.
  enum Sweep { kLaunchLines = 1, kPlayerFiles = 2, kConfigurations = 3 };

  /// Runs the step of `sweep` for game `n`: `step` returns whether the game
  /// has the file the sweep works on. The watcher may catch the end of the
  /// run there and go on with the next step.
  virtual void Step(Sweep sweep, uint8_t n, const std::function<bool()>& step) = 0;
  /// Runs the one rewrite of LORD's list `list` that replaces the lines of
  /// `games`, at its moment of the first sweep, in the same way.
  virtual void ListRewrite(const kit::Text& list, const std::vector<uint8_t>& games,
                           const std::function<void()>& rewrite) = 0;
  /// What that rewrite finds of game `n`'s line: `found` lines that are its
  /// 1.0 line, which it replaces, and the lines that differ from it only in
  /// letter case, which it carries over as they are.
  virtual void LineFound(uint8_t n, const kit::Text& list, int found, const std::vector<std::string>& other_case) = 0;
  /// That rewrite replaces no line, yet changes the list's bytes (its line
  /// ends, what follows a Ctrl-Z); `first` is the first game of the rewrite.
  virtual void ListWrittenAnew(uint8_t first, const kit::Text& list) = 0;
};

}  // namespace upgrade
