// What a report (setup --status, upgrade --dry-run) shares: its lines of at
// most 80 columns with their indent, the drive map, and the place where
// the looked-at run would end.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/dos.h"

namespace platform {

/// Appends `text` (UTF-8) to `out` as lines of at most 80 columns, each
/// indented by `indent` spaces.
void ReportLines(std::string& out, const std::string& text, size_t indent = 0);

/// The drive map as the report shows it: each drive that stands for a host
/// directory and where it came from (its variable, the line of DOSBox's
/// configuration that mounts it, or the default C: as the host's /), then
/// the map's notes.
std::string DriveLines(const DriveMap& drives);

/// Runs `look` (the decisions of a real run) and gives back where the run
/// would end, if it would: its runtime error line and note.
std::optional<RunWouldEnd> WhereItWouldEnd(const std::function<void()>& look);

/// Appends, indented, what the run would meet at `end`.
void ReportEnd(std::string& out, const RunWouldEnd& end, size_t indent);

/// A DOS text (code page 437) as the terminal shows it.
std::string Shown(const std::string& cp437);

}  // namespace platform
