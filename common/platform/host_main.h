// Starting a kit program on the real machine: the terminal taken over, the
// drives read from the environment, the program's own DOS path found.
#pragma once

#include <functional>

#include "platform/dos.h"

namespace platform {

/// Builds the machine and runs `program` on it; `program` ends the process
/// through Dos. Returns an exit code only when the program cannot start:
/// no terminal, or a program directory on no drive (one line on stderr,
/// nothing touched).
int RunOnHost(const char* name, const std::function<void(Dos&)>& program);

}  // namespace platform
