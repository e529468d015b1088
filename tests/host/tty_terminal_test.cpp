// The real terminal on a pseudo-terminal: while the "too small" notice
// hides the screen no key reaches the program, Ctrl-C still does, and a
// terminal that goes away says so instead of giving a key. A program that
// a signal ends or stops leaves the terminal in the modes it found; one
// that is continued takes it again and draws its whole screen.
#include "host/tty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "dos/screen_writer.h"
#include "host/fatal_signals.h"
#include "host/terminfo_caps.h"
#include "pty.h"

namespace {

using platform::Terminal;
using platform::TextScreen;
using platform::TtyTerminal;

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.ok());
    setenv("TERM", "xterm-256color", 1);
  }
  void Resize(int cols, int rows) {
    winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    ioctl(master_, TIOCSWINSZ, &ws);
    raise(SIGWINCH);
  }
  void Type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // What the program sent to the terminal so far.
  std::string Shown() {
    std::string out;
    char buf[4096];
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 50) > 0) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  // Reads what the program sends until `text` has come (or the program
  // has gone quiet for seconds: a fault of its own, which the caller's
  // check then shows).
  std::string ShownUntil(const std::string& text) {
    std::string out;
    char buf[4096];
    pollfd p{master_, POLLIN, 0};
    while (out.find(text) == std::string::npos && poll(&p, 1, 10000) > 0) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  termios Modes() {
    termios t{};
    EXPECT_EQ(tcgetattr(slave_, &t), 0);
    return t;
  }

  // A program in a child process, in a process group of its own (one that
  // a stop signal stops): `before` runs first, then it takes over the
  // terminal, shows "the menu", says so on `ready` and draws the screen
  // again whenever a wait for a key is interrupted. The first key ends it
  // with that key as its exit code.
  pid_t StartProgram(const std::function<void()>& before = [] {}) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      setpgid(0, 0);
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      before();
      std::string error;
      auto tty = TtyTerminal::Open(slave_, slave_, &error);
      if (!tty) _exit(200);
      TextScreen screen;
      screen.Write("the menu");
      tty->Present(screen);
      if (write(ready[1], "r", 1) != 1) _exit(201);
      for (;;) {
        const int key = tty->ReadKey(-1);
        if (key == Terminal::kInterrupted) {
          tty->Present(screen);
          continue;
        }
        tty->Restore();
        _exit(key >= 0 ? key : 202);
      }
    }
    close(ready[1]);
    char c = 0;
    pollfd p{ready[0], POLLIN, 0};
    if (poll(&p, 1, 10000) != 1 || read(ready[0], &c, 1) != 1) c = 0;
    close(ready[0]);
    EXPECT_EQ(c, 'r') << "the program did not start";
    ShownUntil("the menu");  // read off: what follows is what the test is about
    return pid;
  }
  // The child's status once it has ended (or stopped, with WUNTRACED). A
  // child still running after seconds is killed, so that a fault shows as
  // a failure and not as a test that never ends.
  int Wait(pid_t pid, int options = 0) {
    int status = 0;
    for (int i = 0; i < 1000; ++i) {
      const pid_t r = waitpid(pid, &status, options | WNOHANG);
      if (r == pid) return status;
      if (r < 0) break;
      usleep(10000);
    }
    ADD_FAILURE() << "the program did not end";
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return status;
  }

  testing_support::Pty pty_;
  int& master_ = pty_.master;  // a test may close it early, and set it to -1
  int& slave_ = pty_.slave;
};

// What the program's and the shell's modes differ in.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Sent by xterm-256color's smam: only the giving back turns wrapping on.
const std::string kWrapOn = "\x1b[?7h";

// Runs an instruction that the processor refuses (SIGILL). GCC's trap is
// one on x86-64 (ud2) but a breakpoint on arm64 (SIGTRAP): there it is udf.
[[noreturn]] void IllegalInstruction() {
#if defined(__aarch64__)
  asm volatile("udf #0");
  __builtin_unreachable();
#else
  __builtin_trap();
#endif
}

TEST_F(PtyTest, NoKeyReachesTheProgramWhileTheScreenIsHidden) {
  Resize(60, 20);
  std::string error;
  auto tty = TtyTerminal::Open(slave_, slave_, &error);
  ASSERT_TRUE(tty) << error;
  TextScreen screen;
  screen.Write("the menu");
  tty->Present(screen);
  EXPECT_NE(Shown().find("at least 80 x 25"), std::string::npos);

  Type("3\r");
  EXPECT_EQ(tty->ReadKey(100), Terminal::kNoKey);  // dropped, not delivered

  Resize(80, 25);
  EXPECT_EQ(tty->ReadKey(100), Terminal::kInterrupted);
  tty->Present(screen);
  EXPECT_NE(Shown().find("the menu"), std::string::npos);
  EXPECT_EQ(tty->ReadKey(50), Terminal::kNoKey);  // nothing typed under the notice comes late
  Type("a");
  EXPECT_EQ(tty->ReadKey(500), 'a');

  Resize(60, 20);
  EXPECT_EQ(tty->ReadKey(100), Terminal::kInterrupted);
  tty->Present(screen);
  Type("y");
  EXPECT_EQ(tty->ReadKey(100), Terminal::kNoKey);
  raise(SIGINT);  // Ctrl-C, as the terminal's line discipline sends it
  EXPECT_EQ(tty->ReadKey(-1), Terminal::kInterrupted);
  EXPECT_TRUE(tty->TakeBreak());
  tty->Restore();
}

TEST_F(PtyTest, ATerminalThatGoesAwayGivesNoKey) {
  Resize(80, 25);
  std::string error;
  auto tty = TtyTerminal::Open(slave_, slave_, &error);
  ASSERT_TRUE(tty) << error;
  (void)tty->ReadKey(0);
  close(master_);
  master_ = -1;
  EXPECT_EQ(tty->ReadKey(-1), Terminal::kHungUp);
  EXPECT_EQ(tty->ReadKey(-1), Terminal::kHungUp);
  tty->Restore();
}

// Every signal whose default action ends a process: the program gives the
// terminal back and ends of that very signal, as its parent sees. One that
// it was started with ignored stays ignored; one that somebody set a
// handler for before stays theirs.
TEST_F(PtyTest, ASignalThatEndsTheProgramGivesTheTerminalBack) {
  enum Before { kDefault, kIgnored, kOwnHandler };
  struct Case {
    int sig;
    Before before;
    bool fault_at_an_instruction = false;
  };
  std::vector<Case> cases = {
      {SIGUSR1, kDefault},      {SIGUSR2, kDefault},  {SIGALRM, kDefault}, {SIGXCPU, kDefault},   {SIGVTALRM, kDefault},
      {SIGPROF, kDefault},      {SIGIO, kDefault},    {SIGPWR, kDefault},  {SIGSTKFLT, kDefault}, {SIGRTMIN, kDefault},
      {SIGRTMIN + 5, kDefault}, {SIGRTMAX, kDefault}, {SIGTERM, kDefault}, {SIGHUP, kDefault},    {SIGQUIT, kDefault},
      {SIGPIPE, kDefault},      {SIGXFSZ, kDefault},  {SIGABRT, kDefault}, {SIGTRAP, kDefault},   {SIGSYS, kDefault},
      {SIGILL, kDefault, true},  // a real fault: the handler cannot be entered again
      {SIGHUP, kIgnored},        // nohup
      {SIGUSR2, kOwnHandler},
  };
#ifndef __SANITIZE_ADDRESS__
  // Under AddressSanitizer its runtime reports these itself.
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE}) cases.push_back({sig, kDefault});
#endif
  Resize(80, 25);
  const termios shell = Modes();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.before == kIgnored      ? ", ignored"
                                                  : c.before == kOwnHandler ? ", own handler"
                                                                            : ""));
    const pid_t pid = StartProgram([&c] {
      if (c.before == kIgnored) signal(c.sig, SIG_IGN);
      if (c.before == kOwnHandler) signal(c.sig, [](int) { _exit(42); });
      if (c.fault_at_an_instruction) {
        signal(SIGUSR1, [](int) { IllegalInstruction(); });
      }
    });
    EXPECT_FALSE(SameModes(Modes(), shell)) << "the program's modes";
    kill(pid, c.fault_at_an_instruction ? SIGUSR1 : c.sig);
    if (c.before == kIgnored) Type("q");
    const int status = Wait(pid);
    const std::string shown = Shown();
    switch (c.before) {
      case kDefault: EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << "status " << status; break;
      case kIgnored: EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 'q') << "status " << status; break;
      case kOwnHandler:
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << "status " << status;
        tcsetattr(slave_, TCSANOW, &shell);  // the terminal was that handler's business
        continue;
    }
    EXPECT_TRUE(SameModes(Modes(), shell)) << "the shell's modes";
    EXPECT_NE(shown.find(kWrapOn), std::string::npos) << "cursor, colours and wrapping given back";
  }
}

int g_step_tty = -1;
int g_step_pipe = -1;

// The undo steps before the terminal's run in the handler before the
// terminal is given back: they see the program's modes still in force.
TEST_F(PtyTest, TheStepsBeforeTheTerminalsSeeItsModes) {
  Resize(80, 25);
  const termios shell = Modes();
  int told[2];
  ASSERT_EQ(pipe(told), 0);
  g_step_tty = slave_;
  g_step_pipe = told[1];
  const pid_t pid = StartProgram([] {
    platform::AtFatalSignal(platform::FatalUndo::kLocks, [] {
      termios now;
      const char c = tcgetattr(g_step_tty, &now) == 0 && (now.c_lflag & ICANON) == 0 ? 'r' : 'c';
      ssize_t ignored = write(g_step_pipe, &c, 1);
      (void)ignored;
    });
  });
  close(told[1]);
  kill(pid, SIGTERM);
  const int status = Wait(pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  char c = 0;
  EXPECT_EQ(read(told[0], &c, 1), 1);
  EXPECT_EQ(c, 'r') << "the step ran while the terminal was still the program's";
  close(told[0]);
  EXPECT_TRUE(SameModes(Modes(), shell));
}

// Where a terminal stands after `bytes`: true when it is in none of their
// sequences (an escape or control sequence, a string, a character's UTF-8
// bytes), as a strict reader of ECMA-48 and UTF-8 sees them.
bool BetweenSequences(const std::string& bytes) {
  enum { kGround, kEsc, kEscMore, kCsi, kString, kStringEsc, kUtf8 } state = kGround;
  int utf8_left = 0;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    switch (state) {
      case kGround:
        if (b == 0x1B) {
          state = kEsc;
        } else if (b >= 0xC2 && b <= 0xF4) {
          state = kUtf8;
          utf8_left = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        }
        break;
      case kUtf8:
        if ((b & 0xC0) != 0x80) return false;  // a character cut off
        if (--utf8_left == 0) state = kGround;
        break;
      case kEsc:
        state = b == '[' ? kCsi : b == ']' || b == 'P' ? kString : b >= 0x20 && b <= 0x2F ? kEscMore : kGround;
        break;
      case kEscMore:
        if (b >= 0x30 && b <= 0x7E) state = kGround;
        break;
      case kCsi:
        if (b >= 0x40 && b <= 0x7E) state = kGround;
        break;
      case kString:
        if (b == 0x07) state = kGround;
        if (b == 0x1B) state = kStringEsc;
        break;
      case kStringEsc: state = b == '\\' ? kGround : kString; break;
    }
  }
  return state == kGround;
}

// A signal that comes while the program writes its screen, at any point
// of it (the terminal does not read, so the write stands still inside
// the screen's bytes), gives the terminal back with bytes that the
// terminal reads as they are meant: the sequence that was cut off is
// cancelled first (CAN), never continued by them.
TEST_F(PtyTest, ASignalWhileTheScreenIsWrittenNeverLandsInsideASequence) {
  Resize(80, 25);
  const std::string restore = platform::ScreenWriter(platform::TerminfoCaps(slave_)).Restore();
  ASSERT_FALSE(restore.empty());
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      std::string error;
      auto tty = TtyTerminal::Open(slave_, slave_, &error);
      if (!tty) _exit(200);
      // Every cell of another colour and a glyph of several bytes, changed
      // at each picture: the screen is mostly sequences.
      TextScreen screens[2];
      for (int n = 0; n < 2; ++n) {
        for (int y = 1; y <= TextScreen::kRows; ++y) {
          for (int x = 1; x <= TextScreen::kCols; ++x) {
            screens[n].SetCell(x, y,
                               platform::Cell{static_cast<uint8_t>(0xB0 + (x + y + n) % 48),
                                              static_cast<uint8_t>((x * 7 + y * 3 + n + round) & 0x7F)});
          }
        }
      }
      for (int n = 0;; n ^= 1) tty->Present(screens[n]);
    }
    ASSERT_GT(pid, 0);
    // Until the program stands inside a write that the terminal does not
    // take: /proc tells the system call it waits in.
    const std::string syscall_file = "/proc/" + std::to_string(pid) + "/syscall";
    bool writing = false;
    for (int i = 0; i < 1000 && !writing; ++i) {
      std::FILE* f = std::fopen(syscall_file.c_str(), "r");
      long number = -1;
      if (f != nullptr) {
        if (std::fscanf(f, "%ld", &number) != 1) number = -1;
        std::fclose(f);
      }
      writing = number == SYS_write;
      if (!writing) usleep(5000);
    }
    if (!writing) {  // a program left writing for ever would outlive the test
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(writing) << "the program never waited in a write";
    kill(pid, SIGTERM);
    std::string sent;
    int status = 0;
    char buf[65536];
    for (int i = 0; i < 2000; ++i) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 10) > 0) {
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) sent.append(buf, static_cast<size_t>(n));
        continue;
      }
      if (waitpid(pid, &status, WNOHANG) == pid) break;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    ASSERT_TRUE(sent.ends_with(restore)) << "the terminal was given back last";
    std::string before = sent.substr(0, sent.size() - restore.size());
    const bool cancelled = before.ends_with('\x18');
    if (cancelled) before.pop_back();
    EXPECT_TRUE(cancelled || BetweenSequences(before))
        << "given back inside a sequence, after: " << testing::PrintToString(before.substr(before.size() - 12));
  }
  tcflush(slave_, TCIOFLUSH);
}

// A stop gives the terminal back until the program is continued; then the
// program's modes are taken again, the whole screen is drawn and keys come
// at once, without Enter. SIGSTOP cannot be caught: the terminal stays as
// it was, and whatever the shell sets meanwhile is undone after it.
TEST_F(PtyTest, AStoppedProgramGivesTheTerminalBackAndTakesItAgain) {
  struct Case {
    int sig;
    bool given_back;
  } cases[] = {{SIGTSTP, true}, {SIGTTIN, true}, {SIGTTOU, true}, {SIGSTOP, false}};
  Resize(80, 25);
  const termios shell = Modes();
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.sig));
    const pid_t pid = StartProgram();
    const termios program = Modes();
    ASSERT_FALSE(SameModes(program, shell));
    kill(pid, c.sig);
    const int stopped = Wait(pid, WUNTRACED);
    EXPECT_TRUE(WIFSTOPPED(stopped)) << "status " << stopped;
    EXPECT_TRUE(SameModes(Modes(), c.given_back ? shell : program)) << "the modes while stopped";
    EXPECT_EQ(Shown().find(kWrapOn) != std::string::npos, c.given_back);
    tcsetattr(slave_, TCSANOW, &shell);  // what a shell does with its terminal

    kill(pid, SIGCONT);
    const std::string again = ShownUntil("the menu");
    EXPECT_NE(again.find("\x1b[H\x1b[2J"), std::string::npos) << "the screen cleared and drawn whole";
    EXPECT_NE(again.find("\x1b[?7l"), std::string::npos) << "no wrapping again";
    EXPECT_TRUE(SameModes(Modes(), program)) << "the program's modes again";
    Type("k");
    const int status = Wait(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 'k') << "status " << status;
    tcsetattr(slave_, TCSANOW, &shell);
  }
}

}  // namespace
