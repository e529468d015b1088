// upgrade --dry-run: what a run would do now, game by game, without its
// question and without changing a file. It makes the decisions of the
// run itself, on files it only looks at.
#pragma once

#include <string>

#include "platform/dos.h"

namespace upgrade {

/// Appends the report to `out`; returns the exit code (0).
int ReportDryRun(platform::Dos& dos, std::string& out);

}  // namespace upgrade
