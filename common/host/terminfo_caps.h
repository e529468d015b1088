// The control strings of the terminal the program runs on, from its
// terminfo description, each as the terminal library means it to be sent:
// the padding a description asks for ("$<5>") becomes what the terminal
// needs (pad characters, or nothing on a terminal with flow control), never
// text on the screen.
#pragma once

#include "dos/screen_writer.h"

namespace platform {

/// The strings of the description that $TERM names, for the terminal on
/// `fd`; the ANSI ones where it has none (or there is no description at
/// all). One description per process: reading another drops the one before.
TerminalCaps TerminfoCaps(int fd);

}  // namespace platform
