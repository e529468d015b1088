// What a report (setup --status, upgrade --dry-run) shares: the machine it
// runs on, which only looks, its lines of at most 80 columns with their
// indent, the drive map, and the place where the looked-at run would end.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "dos/dos.h"
#include "seams/clock.h"
#include "seams/host_fs.h"
#include "seams/host_process.h"

namespace platform {

/// Runs `report` as a program that only looks: on the files of `host`
/// behind a host that refuses every change (ReadOnlyHostFs), without a
/// terminal, a place where the program would end thrown as RunWouldEnd.
/// Appends what it tells to `out` (and, when the report lets a place
/// where it would end go, what the program would write there); returns its
/// exit code.
int RunReport(HostFs& host, HostProcess& process, Clock& clock, const DriveMap& drives, const DosPath& cwd,
              const std::string& program_path, const std::function<int(Dos&, std::string&)>& report, std::string& out);

/// Appends `text` (UTF-8, any bytes) to `out` in its printed form
/// (Printable) as lines of at most 80 columns, each indented by `indent`
/// spaces.
void ReportLines(std::string& out, const std::string& text, size_t indent = 0);

/// Appends `line` (UTF-8, any bytes), a line the sysop types by hand, in
/// its printed form on a line of its own, from column 1 and whole, however
/// long: a line cut in two, or indented, would be copied so.
void ReportLineToType(std::string& out, const std::string& line);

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

/// A DOS name as the terminal shows it, with the host path it stands for
/// in brackets (when it has one).
std::string ShownAt(DosFiles& files, const std::string& name);

}  // namespace platform
