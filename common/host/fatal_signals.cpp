#include "host/fatal_signals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstddef>
#include <cstring>

namespace platform {
namespace {

using Undo = void (*)();

// A lock-free atomic pointer is read in one load, so the handler never
// sees half of one.
static_assert(std::atomic<Undo>::is_always_lock_free);
std::atomic<Undo> g_undo[static_cast<size_t>(FatalUndo::kCount)];

// Every step that is registered, in their order, then the end by the
// signal itself.
void OnFatal(int sig, siginfo_t*, void*) {
  for (std::atomic<Undo>& undo : g_undo) {
    if (const Undo step = undo.load()) step();
  }
  RaiseAsDefault(sig);
}

// The faults the processor reports at an instruction, and abort(): their
// handler is taken off as it starts, so that a fault inside it, or the
// same instruction again, ends the process at once instead of looping.
constexpr int kFaultSignals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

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
  // The handler runs undisturbed by other signals.
  sigfillset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO;
  if (fault) {
    sigdelset(&sa.sa_mask, sig);
    sa.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER;
  }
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
  std::atomic<Undo>& slot = g_undo[static_cast<size_t>(step)];
  if (slot.load() == undo) return;  // as it stands: no signal need wait
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  slot.store(undo);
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
