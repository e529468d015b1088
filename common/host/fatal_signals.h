// What a signal that ends the process undoes before the process goes.
// One handler takes every signal whose default action ends a process (but
// SIGINT, which the terminal takes as the Ctrl-Break, and SIGKILL, which
// nobody can take). Each party that leaves something the process must not
// leave behind registers its undo step here; the handler runs the steps
// in a fixed order, then ends the process of that very signal (raise with
// the default action), so that its parent sees what ended it. A signal
// that the process was started with ignored (SIGHUP under nohup), or that
// somebody else handles (a sanitizer that reports faults), stays as it is.
// A step is run only by the process that registered it: a child made by
// fork inherits the handler, and a signal that ends the child undoes
// nothing of its parent's. A step that faults (an invalid access, a trap)
// is left where it faulted; the steps after it still run, and the process
// still ends of the signal that set them off.
#pragma once

namespace platform {

/// The undo steps, in the order the handler runs them: the new files
/// before the locks that guard them, as every other way out does, and the
/// terminal last, so that the steps before it still see the program's
/// modes and nothing is written to the terminal after it is given back.
enum class FatalUndo {
  kNewFiles,  // the new files not yet in place: their exit marks
  kLocks,     // the lock files this process holds: their exit marks
  kTerminal,  // the terminal's modes, cursor, colours and wrapping
  kCount,
};

/// Registers `undo` as the step `step` (nullptr: none) of the calling
/// process, in place of the one before. The first registration takes every
/// such signal that is free then (SignalIsFree); they stay taken until the
/// process ends. `undo` runs inside the signal handler: it may make only
/// async-signal-safe calls and allocates nothing. Called outside any
/// handler; signals wait meanwhile, so that the handler never sees half a
/// registration.
void AtFatalSignal(FatalUndo step, void (*undo)());

/// Whether the program may take `sig`: its action is the default one,
/// `ours` (nullptr: none) or the handler of this unit. A signal that is
/// ignored or that another handler has is not free.
bool SignalIsFree(int sig, void (*ours)(int));

/// Sends `sig` to the calling thread again with its default action (the
/// handler is taken off for it, and the signal unblocked), from inside
/// its handler: the process ends, or stops, as it would have without it.
void RaiseAsDefault(int sig);

}  // namespace platform
