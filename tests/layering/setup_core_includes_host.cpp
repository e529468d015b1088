// Compiled as a part of setup's core would be: it must not build, since
// only setup's main.cpp links the real host; the core runs on any host of
// the seams.
#include "host/posix_host_fs.h"
#include "setup/status.h"
