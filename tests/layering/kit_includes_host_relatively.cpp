// Lying in common/kit/, it would compile: the path is found beside the
// including file, whatever the kit links. The layout check refuses it
// (scripts/check-includes), since the kit never sees the real host.
#include "../host/tty_terminal.h"
#include "kit/files.h"
