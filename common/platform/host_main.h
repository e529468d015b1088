// Starting a kit program on the real machine: the terminal taken over, the
// drives read from the environment, the program's own DOS path found.
#pragma once

#include <functional>

#include "platform/dos.h"
#include "platform/start_place.h"

namespace platform {

/// Builds the machine and runs `program` on it; `program` ends the process
/// through Dos. Returns an exit code only when the program cannot start:
/// no terminal, or a program or current directory that DOS cannot use (a
/// message on stderr, nothing touched).
int RunOnHost(const char* name, size_t room, const std::function<void(Dos&)>& program);

}  // namespace platform
