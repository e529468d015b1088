// Compiled as a part of the stand-in for DOS would be: it must not build,
// since the stand-in sees the seams and never the real host.
#include "dos/dos.h"
#include "host/posix_host_fs.h"
