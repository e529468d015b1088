// setup --status: how the add-on stands on this board, for the sysop to
// read or to paste when asking for help. It only looks: the same
// decisions as the menu's, on files it does not change.
#pragma once

#include <string>

#include "dos/dos.h"

namespace setup {

/// Appends the report to `out`; returns the exit code (0).
int ReportStatus(platform::Dos& dos, std::string& out);

}  // namespace setup
