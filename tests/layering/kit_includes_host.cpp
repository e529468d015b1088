// Compiled as a part of the kit would be: it must not build, since the kit
// sees the stand-in for DOS and never the real host.
#include "host/tty_terminal.h"
#include "kit/files.h"
