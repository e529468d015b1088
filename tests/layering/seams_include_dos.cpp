// Compiled as a part of the seams would be: it must not build, since the
// seams see nothing above them.
#include "dos/dos_files.h"
#include "seams/host_fs.h"
