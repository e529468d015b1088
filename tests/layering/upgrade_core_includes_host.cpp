// Compiled as a part of upgrade's core would be: it must not build, since
// only upgrade's main.cpp links the real host; the core runs on any host
// of the seams.
#include "host/host_main.h"
#include "upgrade/dry_run.h"
