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

void Take(int sig, bool fault) {
  if (!SignalIsFree(sig, nullptr)) return;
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
  sigaction(sig, &sa, nullptr);
}

void TakeAll() {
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
  if (sigaction(sig, nullptr, &now) != 0) return false;
  if (now.sa_flags & SA_SIGINFO) return now.sa_sigaction == OnFatal;
  return now.sa_handler == SIG_DFL || (ours != nullptr && now.sa_handler == ours);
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
