// What a signal that ends the program undoes: in a child process that
// registers its undo steps and is then ended by a signal, every step runs
// once, in the fixed order of the steps whatever the order they were
// registered in, and the child ends of that very signal. A signal the
// child was started with ignored stays ignored.
#include "host/fatal_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::AtFatalSignal;
using platform::FatalUndo;

int g_said = -1;  // where the child's steps say that they ran

void Say(char c) {
  ssize_t ignored = write(g_said, &c, 1);
  (void)ignored;
}
void NewFiles() { Say('n'); }
void Locks() { Say('l'); }
void Terminal() { Say('t'); }
void Replaced() { Say('x'); }

// How the child is ended, and what it did before.
enum class Ending { kKilled, kAborts };

struct Case {
  const char* what;
  int sig;  // the signal that ends the child
  Ending ending = Ending::kKilled;
  bool terminal_taken_off = false;  // its step registered, then nullptr in its place
  int ignored = 0;                  // a signal the child ignores from its start, sent first
  std::string ran = "nlt";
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
    AtFatalSignal(FatalUndo::kTerminal, Terminal);
    AtFatalSignal(FatalUndo::kLocks, Replaced);
    AtFatalSignal(FatalUndo::kLocks, Locks);
    AtFatalSignal(FatalUndo::kNewFiles, NewFiles);
    if (c.terminal_taken_off) AtFatalSignal(FatalUndo::kTerminal, nullptr);
    if (write(ready[1], "r", 1) != 1) _exit(201);
    if (c.ending == Ending::kAborts) std::abort();
    for (;;) pause();
  }
  close(said[1]);
  close(ready[1]);
  char r = 0;
  pollfd p{ready[0], POLLIN, 0};
  const bool started = poll(&p, 1, 10000) == 1 && read(ready[0], &r, 1) == 1 && r == 'r';
  close(ready[0]);
  EXPECT_TRUE(started) << "the child did not start";
  if (started && c.ending == Ending::kKilled) {
    if (c.ignored != 0) kill(pid, c.ignored);
    kill(pid, c.sig);
  }
  if (!started) kill(pid, SIGKILL);
  waitpid(pid, status, 0);
  char buf[16];
  for (ssize_t n; (n = read(said[0], buf, sizeof buf)) > 0;) ran->append(buf, static_cast<size_t>(n));
  close(said[0]);
}

TEST(FatalSignalsTest, EveryStepRunsInItsOrderAndTheProgramEndsOfTheSignal) {
  const std::vector<Case> cases = {
      {"a signal sent", SIGTERM},
      {"a real-time signal", SIGRTMIN + 3},
      {"abort(), a fault", SIGABRT, Ending::kAborts},
      {"a step taken off", SIGTERM, Ending::kKilled, true, 0, "nl"},
      // Under nohup: the hang-up goes by, the next signal ends the child.
      {"an ignored signal", SIGUSR1, Ending::kKilled, false, SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string ran;
    int status = 0;
    RunChild(c, &ran, &status);
    EXPECT_EQ(ran, c.ran);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig)
        << "status " << status << ", " << strsignal(c.sig) << " expected";
  }
}

}  // namespace
