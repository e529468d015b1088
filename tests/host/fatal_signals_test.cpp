// What a signal that ends the program undoes: in a child process that
// registers its undo steps and is then ended by a signal, every step runs
// once, in the fixed order of the steps whatever the order they were
// registered in, and the child ends of that very signal, also when a step
// faults or other signals come meanwhile. A signal the child was started
// with ignored stays ignored. A child of that process, made by fork, runs
// none of its parent's steps.
#include "host/fatal_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::AtFatalSignal;
using platform::FatalUndo;

int g_said = -1;            // where the child's steps say that they ran
const char* g_faults = "";  // the steps that fault at an instruction once they have said so
char g_waits = 0;           // the step that waits for the signals sent during the undo
int g_last_sent = 0;        // the last of them, one that waits while the handler runs

void Say(char c) {
  ssize_t ignored = write(g_said, &c, 1);
  (void)ignored;
}
// Says that step `c` runs; then waits, at most seconds, until the last
// signal sent during the undo has come (and says "." when it is over), or
// faults, as the case has it.
void Run(char c) {
  Say(c);
  if (c == g_waits) {
    sigset_t pending;
    for (int tries = 0; tries < 10000; ++tries) {
      if (sigpending(&pending) == 0 && sigismember(&pending, g_last_sent) == 1) break;
      const timespec ms{0, 1000000};
      nanosleep(&ms, nullptr);
    }
    Say('.');
  }
  if (std::strchr(g_faults, c) != nullptr) __builtin_trap();
}
void NewFiles() { Run('n'); }
void Locks() { Run('l'); }
void Terminal() { Run('t'); }
void Replaced() { Run('x'); }
void ChildsOwn() { Run('c'); }

// How the child is ended, and what it did before.
enum class Ending { kKilled, kAborts };
// Whether the steps' owner makes a child of its own (fork), and whether
// that child registers a step of its own; the child is then the one the
// signal is sent to, and its parent is sent SIGTERM once it has ended.
enum class Fork { kNone, kChild, kChildRegisters };

struct Case {
  const char* what;
  int sig;  // the signal that ends the process it is sent to
  Ending ending = Ending::kKilled;
  bool terminal_taken_off = false;  // its step registered, then nullptr in its place
  int ignored = 0;                  // a signal the child ignores from its start, sent first
  std::string ran = "nlt";
  const char* faults = "";            // the steps that fault
  std::vector<int> during_undo = {};  // sent once the step of the locks runs
  Fork fork = Fork::kNone;
};

// Starts a child that registers the steps the terminal's first, the new
// files' last (the step of the locks in place of another one), says so,
// and waits for its end. Returns what its steps said and its status.
void RunChild(const Case& c, std::string* ran, int* status) {
  int said[2], ready[2];
  ASSERT_EQ(pipe(said), 0);
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(said[0]);
    close(ready[0]);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (c.ignored != 0) signal(c.ignored, SIG_IGN);
    g_said = said[1];
    g_faults = c.faults;
    if (!c.during_undo.empty()) {
      g_waits = 'l';
      g_last_sent = c.during_undo.back();
    }
    AtFatalSignal(FatalUndo::kTerminal, Terminal);
    AtFatalSignal(FatalUndo::kLocks, Replaced);
    AtFatalSignal(FatalUndo::kLocks, Locks);
    AtFatalSignal(FatalUndo::kNewFiles, NewFiles);
    if (c.terminal_taken_off) AtFatalSignal(FatalUndo::kTerminal, nullptr);
    if (c.fork != Fork::kNone) {
      const pid_t child = fork();
      if (child < 0) _exit(202);
      if (child == 0) {
        if (c.fork == Fork::kChildRegisters) AtFatalSignal(FatalUndo::kNewFiles, ChildsOwn);
      } else {
        // Once its child has ended of the signal, the parent is ended too:
        // its own steps are all there.
        int child_status = 0;
        if (waitpid(child, &child_status, 0) != child) _exit(203);
        if (!WIFSIGNALED(child_status) || WTERMSIG(child_status) != c.sig) _exit(204);
        raise(SIGTERM);
        _exit(205);
      }
    }
    const pid_t me = getpid();
    if (write(ready[1], &me, sizeof me) != sizeof me) _exit(201);
    if (c.ending == Ending::kAborts) std::abort();
    for (;;) pause();
  }
  close(said[1]);
  close(ready[1]);
  pid_t target = 0;
  pollfd p{ready[0], POLLIN, 0};
  const bool started = poll(&p, 1, 10000) == 1 && read(ready[0], &target, sizeof target) == sizeof target;
  close(ready[0]);
  EXPECT_TRUE(started) << "the child did not start";
  if (started && c.ending == Ending::kKilled) {
    if (c.ignored != 0) kill(target, c.ignored);
    kill(target, c.sig);
  }
  if (started && !c.during_undo.empty()) {
    // Once the step of the locks has begun, the other signals come.
    for (char step = 0; step != 'l';) {
      pollfd q{said[0], POLLIN, 0};
      if (poll(&q, 1, 10000) != 1 || read(said[0], &step, 1) != 1) break;
      ran->push_back(step);
    }
    for (int sig : c.during_undo) kill(target, sig);
  }
  if (!started) kill(pid, SIGKILL);
  waitpid(pid, status, 0);
  char buf[16];
  for (ssize_t n; (n = read(said[0], buf, sizeof buf)) > 0;) ran->append(buf, static_cast<size_t>(n));
  close(said[0]);
}

TEST(FatalSignalsTest, EveryStepRunsInItsOrderAndTheProgramEndsOfTheSignal) {
  const std::vector<Case> cases = {
      {.what = "a signal sent", .sig = SIGTERM},
      {.what = "a real-time signal", .sig = SIGRTMIN + 3},
      {.what = "abort(), a fault", .sig = SIGABRT, .ending = Ending::kAborts},
      {.what = "a step taken off", .sig = SIGTERM, .terminal_taken_off = true, .ran = "nl"},
      // Under nohup: the hang-up goes by, the next signal ends the child.
      {.what = "an ignored signal", .sig = SIGUSR1, .ignored = SIGHUP},
      // A step that faults is left; the others run, and the end is the
      // signal's. Some fault signals are a sanitizer's; SIGILL never is.
      {.what = "the first step faults", .sig = SIGTERM, .faults = "n"},
      {.what = "every step faults", .sig = SIGHUP, .faults = "nlt"},
      {.what = "a step faults after a fault", .sig = SIGABRT, .ending = Ending::kAborts, .faults = "l"},
      // Signals that come while the steps run cut none of them short:
      // the end is the first signal's. A fault's number sent by another
      // program is no fault of a step.
      {.what = "the same signal again", .sig = SIGTERM, .ran = "nl.t", .during_undo = {SIGTERM}},
      {.what = "other signals", .sig = SIGUSR1, .ran = "nl.t", .during_undo = {SIGILL, SIGHUP, SIGRTMIN, SIGUSR2}},
      // A child made by fork inherits the handler and the steps: ended by
      // a signal, it runs none of its parent's, only one of its own; its
      // parent, ended after it, runs every one of its own.
      {.what = "a child made by fork", .sig = SIGTERM, .fork = Fork::kChild},
      {.what = "a child with a step of its own", .sig = SIGUSR2, .ran = "cnlt", .fork = Fork::kChildRegisters},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string ran;
    int status = 0;
    RunChild(c, &ran, &status);
    EXPECT_EQ(ran, c.ran);
    const int ends = c.fork == Fork::kNone ? c.sig : SIGTERM;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ends)
        << "status " << status << ", " << strsignal(ends) << " expected";
  }
}

}  // namespace
