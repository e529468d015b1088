#include "host/fatal_signals.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>

namespace platform {
namespace {

using Undo = void (*)();

// A step and the process that registered it. A process made by fork
// inherits the handler and the steps; only the process that registered a
// step runs it, so that a child ended by a signal removes nothing of its
// parent's and leaves the parent's terminal alone. Lock-free atomics are
// read in one load each, and both are written with signals blocked, so
// the handler never sees half a registration.
struct Step {
  std::atomic<Undo> undo{nullptr};
  std::atomic<pid_t> owner{0};
};
static_assert(std::atomic<Undo>::is_always_lock_free);
Step g_steps[static_cast<size_t>(FatalUndo::kCount)];

// The thread that runs the steps (0: none yet), and whether it is inside
// one: a step that faults at an instruction is left by a jump back to
// g_after_step, and the next one runs.
std::atomic<pid_t> g_undoer{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);
volatile sig_atomic_t g_in_step = 0;
sigjmp_buf g_after_step;

bool IsFault(int sig);

// Runs one step; a fault at an instruction inside it ends that step only.
// The mask the handler runs under is saved here, and the jump restores it.
void RunStep(Undo step) {
  if (sigsetjmp(g_after_step, 1) == 0) {
    g_in_step = 1;
    step();
  }
  g_in_step = 0;
}

// Whether the fault signal `info` tells of is this process's own: one the
// processor reported at an instruction, or one the process sent itself
// (abort, raise). Another program's kill of the same number is no fault.
bool OwnFault(int sig, const siginfo_t* info) {
  return IsFault(sig) && info != nullptr && (info->si_code > 0 || info->si_pid == getpid());
}

// Every step this process registered, in their order, then the end by the
// signal itself. Every signal but the faults waits while the handler runs;
// a second signal that ends the process goes with it. Once the steps have
// begun:
// - a fault inside a step ends that step, and the others still run;
// - a fault of the handler itself, outside the steps, ends the process;
// - a fault on another thread waits for the end the steps lead to;
// - a fault signal that somebody else sent changes nothing.
void OnFatal(int sig, siginfo_t* info, void*) {
  const pid_t thread = gettid();
  pid_t none = 0;
  if (!g_undoer.compare_exchange_strong(none, thread)) {
    if (!OwnFault(sig, info)) return;
    if (none != thread) {
      for (;;) pause();
    }
    if (g_in_step) siglongjmp(g_after_step, 1);
    RaiseAsDefault(sig);
    return;
  }
  const pid_t me = getpid();
  for (Step& step : g_steps) {
    const Undo undo = step.undo.load();
    if (undo != nullptr && step.owner.load() == me) RunStep(undo);
  }
  RaiseAsDefault(sig);
}

// The faults the processor reports at an instruction, and abort(): they
// are never blocked while the handler runs, since a fault that finds its
// signal blocked ends the process at once, before the steps after it and
// by another signal than the one being handled.
constexpr int kFaultSignals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

bool IsFault(int sig) {
  for (int fault : kFaultSignals) {
    if (sig == fault) return true;
  }
  return false;
}

// Every other signal whose default action ends the process, but SIGINT
// (the Ctrl-Break) and SIGKILL; the real-time signals are added at run
// time.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// Whether `action` leaves the signal to us: the default action, `ours`
// or the handler of this unit.
bool Free(const struct sigaction& action, void (*ours)(int)) {
  if (action.sa_flags & SA_SIGINFO) return action.sa_sigaction == OnFatal;
  return action.sa_handler == SIG_DFL || (ours != nullptr && action.sa_handler == ours);
}

// Puts the handler in place and looks at what it replaced in the same
// call; what was not free is put back. Every signal is blocked meanwhile
// (AtFatalSignal), and one that came in the while for an ignored signal
// is dropped when SIG_IGN is back, as it would have been.
void Take(int sig, bool fault) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = OnFatal;
  // The handler runs undisturbed by other signals, but the faults.
  sigfillset(&sa.sa_mask);
  for (int f : kFaultSignals) sigdelset(&sa.sa_mask, f);
  sa.sa_flags = fault ? SA_SIGINFO | SA_NODEFER : SA_SIGINFO;
  struct sigaction before;
  if (sigaction(sig, &sa, &before) == 0 && !Free(before, nullptr)) sigaction(sig, &before, nullptr);
}

// Takes the signals once, at the first registration: nobody gives them
// back before the process ends, so a second pass would find them as the
// first one left them.
void TakeAll() {
  static bool taken = false;
  if (taken) return;
  taken = true;
  for (int sig : kFaultSignals) Take(sig, true);
  for (int sig : kEndingSignals) Take(sig, false);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Take(sig, false);
}

}  // namespace

void AtFatalSignal(FatalUndo step, void (*undo)()) {
  Step& slot = g_steps[static_cast<size_t>(step)];
  const pid_t me = getpid();
  if (slot.undo.load() == undo && slot.owner.load() == me) return;  // as it stands: no signal need wait
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  slot.undo.store(undo);
  slot.owner.store(me);
  if (undo != nullptr) TakeAll();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

bool SignalIsFree(int sig, void (*ours)(int)) {
  struct sigaction now;
  return sigaction(sig, nullptr, &now) == 0 && Free(now, ours);
}

void RaiseAsDefault(int sig) {
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(sig);
}

}  // namespace platform
