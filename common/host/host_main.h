// Starting a kit program on the real machine: the terminal taken over, the
// drives read from DOSBox's configuration and the environment, the
// program's own DOS path found.
#pragma once

#include <functional>

#include "dos/dos.h"
#include "dos/start_place.h"

namespace platform {

/// Settles the command line (PrepareStart), builds the machine and runs
/// `program` on it; `program` ends the process through Dos. Returns an exit
/// code only when the program does not start (--help, --version, a wrong
/// argument, no terminal, a place DOS cannot use): its answer is written,
/// nothing is touched and the terminal's modes stay as they are.
/// With the report option, `report` runs instead, on a host that refuses
/// every change, with no terminal; what it appends to its text goes to
/// standard output and what it returns is the exit code.
int RunOnHost(const ProgramInfo& info, int argc, char** argv, const std::function<void(Dos&)>& program,
              const std::function<int(Dos&, std::string&)>& report);

}  // namespace platform
