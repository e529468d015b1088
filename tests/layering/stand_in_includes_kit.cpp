// Compiled as a part of the stand-in for DOS would be: it must not build,
// since the stand-in tells why a call failed and the programs' words on
// what to do (the kit's) stay above it.
#include "dos/dos.h"
#include "kit/failure_note.h"
