#include "host/tty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "host/fatal_signals.h"
#include "host/terminfo_caps.h"

namespace platform {
namespace {

// State the signal handlers need; one terminal is taken over per process.
volatile sig_atomic_t g_break = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;  // a stop is over: take the terminal again
volatile sig_atomic_t g_active = 0;     // the terminal is in the program's modes
// A screen's bytes are being written: the terminal may stand inside one of
// their sequences (or inside a character's bytes), however far the write
// has come, which the handler cannot know.
volatile sig_atomic_t g_sending = 0;
volatile sig_atomic_t g_stops = 0;  // how many stops the terminal was given back for
int g_in_fd = -1;
int g_out_fd = -1;
termios g_saved;
char g_restore[128];
size_t g_restore_len = 0;

// A signal that ends a wait for a key also writes a byte into this pipe,
// which the wait watches beside the terminal: one that comes between the
// look at the flags and the start of the wait is not lost.
int g_wake[2] = {-1, -1};

void Wake() {
  const int saved_errno = errno;
  if (g_wake[1] >= 0) {
    const char byte = 0;
    ssize_t ignored = write(g_wake[1], &byte, 1);  // a full pipe already wakes the wait
    (void)ignored;
  }
  errno = saved_errno;
}

void OnBreak(int) {
  g_break = 1;
  Wake();
}
void OnResize(int) {
  g_resized = 1;
  Wake();
}
void OnContinue(int) {
  g_continued = 1;
  Wake();
}

// The terminal may be changed only while this process group is in the
// foreground on it: in the background it is the shell's, or another
// job's. A terminal that is not the controlling one knows no foreground.
bool InForeground() {
  const pid_t fg = tcgetpgrp(g_in_fd);
  return fg < 0 || fg == getpgrp();
}

// CAN: any control sequence that the terminal stands in is cancelled, and
// what follows is read from its start (ECMA-48; every terminal of the DEC
// kind, the Linux console, tmux and screen). Outside a sequence it does
// nothing.
constexpr char kCancel = 0x18;

// From a signal handler (async-signal-safe calls only): the cursor, the
// colours, wrapping and the shell's modes as they were before the program;
// nothing once the program has given the terminal back itself.
// A screen's bytes being written when the signal came may have stopped
// anywhere, inside a sequence among them: that sequence is cancelled
// first, so that the bytes that give the terminal back are read as what
// they are.
void GiveBack() {
  if (!g_active || !InForeground()) return;
  if (g_sending) {
    ssize_t ignored = write(g_out_fd, &kCancel, 1);
    (void)ignored;
  }
  if (g_restore_len > 0) {
    ssize_t ignored = write(g_out_fd, g_restore, g_restore_len);
    (void)ignored;
  }
  tcsetattr(g_in_fd, TCSAFLUSH, &g_saved);
}

// SIGTSTP, SIGTTIN, SIGTTOU: the terminal given back, then a real stop.
// When the process is continued (or the kernel drops the stop, as it does
// for a process group that no shell controls), the handler is put back
// and the program takes the terminal again at its next read or update.
void OnStop(int sig) {
  const int saved_errno = errno;
  GiveBack();
  g_stops = g_stops + 1;
  struct sigaction ours;
  sigaction(sig, nullptr, &ours);
  RaiseAsDefault(sig);
  sigaction(sig, &ours, nullptr);
  g_continued = 1;
  Wake();
  errno = saved_errno;
}

constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

std::unique_ptr<TtyTerminal> TtyTerminal::Open(int in_fd, int out_fd, std::string* error) {
  if (!isatty(in_fd) || !isatty(out_fd)) {
    *error = "not a terminal";
    return nullptr;
  }
  if (tcgetattr(in_fd, &g_saved) != 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<TtyTerminal> t(new TtyTerminal(in_fd, out_fd));
  return t;
}

TtyTerminal::TtyTerminal(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd), writer_(TerminfoCaps(out_fd)) {
  // Signals may end the program before Restore runs: keep what puts the
  // terminal back ready for them.
  const std::string restore = writer_.Restore();
  g_restore_len = restore.size() < sizeof g_restore ? restore.size() : 0;
  std::memcpy(g_restore, restore.data(), g_restore_len);
  g_in_fd = in_fd;
  g_out_fd = out_fd;
  if (g_wake[0] < 0 && pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_active = 1;

  AtFatalSignal(FatalUndo::kTerminal, GiveBack);
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  auto take = [this, &sa](int sig) {
    Taken& t = taken_[taken_count_];
    if (sigaction(sig, &sa, &t.before) == 0) {
      t.sig = sig;
      ++taken_count_;
    }
  };
  // Ctrl-C, a resize and a continue only end a wait for a key.
  sa.sa_handler = OnBreak;
  take(SIGINT);
  sa.sa_handler = OnResize;
  take(SIGWINCH);
  sa.sa_handler = OnContinue;
  take(SIGCONT);
  // A system call that a stop breaks off (the terminal's modes set by a
  // program in the background) is taken up again once it is continued.
  sa.sa_handler = OnStop;
  sa.sa_flags = SA_RESTART;
  for (int sig : kStopSignals) {
    if (SignalIsFree(sig, OnStop)) take(sig);
  }

  // Keys as they are typed, no echo; Ctrl-C stays a signal (it is the
  // Ctrl-Break of DOS), Ctrl-S, Ctrl-Q, Ctrl-Z and Ctrl-\ become keys.
  raw_ = g_saved;
  raw_.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw_.c_lflag |= ISIG;
  raw_.c_cc[VINTR] = 3;
  raw_.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw_.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  tcsetattr(in_fd, TCSAFLUSH, &raw_);

  Send(writer_.Start());
  QuerySize();
}

TtyTerminal::~TtyTerminal() { Restore(); }

void TtyTerminal::QuerySize() {
  winsize ws;
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    cols_ = ws.ws_col;
    rows_ = ws.ws_row;
  } else {
    cols_ = TextScreen::kCols;
    rows_ = TextScreen::kRows;
  }
}

// While the bytes go out, a signal handler knows that a sequence among
// them may be cut off (g_sending). What is left of them after a stop is
// dropped: the sequence they were in was cancelled, and the whole screen
// is drawn anew once the program is continued.
void TtyTerminal::Send(const std::string& bytes) {
  const sig_atomic_t stops = g_stops;
  g_sending = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  size_t done = 0;
  while (done < bytes.size() && g_stops == stops) {
    ssize_t w = write(out_fd_, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      break;  // the terminal is gone; there is nobody to show anything to
    }
    done += static_cast<size_t>(w);
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_sending = 0;
}

// Back from a stop: the shell has had the terminal, with its own modes,
// and may have written over the screen. The program's modes are taken
// again, and the screen is drawn anew as after a resize (which a stopped
// program may not have been told of).
void TtyTerminal::TakeBack() {
  g_continued = 0;
  tcsetattr(in_fd_, TCSADRAIN, &raw_);
  Send(writer_.Start());
  g_resized = 1;
}

void TtyTerminal::Present(const TextScreen& screen) {
  if (!active_) return;
  if (g_continued) TakeBack();
  if (g_resized) {
    g_resized = 0;
    QuerySize();
    writer_.Invalidate();
    too_small_shown_ = false;  // the notice tells the new size, or goes
  }
  if (cols_ < TextScreen::kCols || rows_ < TextScreen::kRows) {
    if (!too_small_shown_) {
      Send(writer_.TooSmall(cols_, rows_));
      too_small_shown_ = true;
      was_hidden_ = true;
      decoder_.Clear();
    }
    return;
  }
  // Back from the notice: what was typed while it showed is dropped.
  if (was_hidden_) {
    tcflush(in_fd_, TCIFLUSH);
    decoder_.Clear();
    was_hidden_ = false;
  }
  Send(writer_.Update(screen));
}

namespace {

// True when the wake pipe had bytes in it (now read off): a signal came,
// and the caller looks at the flags again.
bool DrainWake(const pollfd& wake) {
  if (wake.fd < 0 || (wake.revents & POLLIN) == 0) return false;
  char buf[64];
  while (read(wake.fd, buf, sizeof buf) > 0) {
  }
  return true;
}

}  // namespace

int TtyTerminal::ReadKey(int timeout_ms) {
  const int64_t deadline = timeout_ms >= 0 ? NowMs() + timeout_ms : -1;
  for (;;) {
    if (g_break || g_resized || g_continued) return kInterrupted;
    if (too_small_shown_) {
      decoder_.Clear();
      int64_t now = NowMs();
      pollfd p[2] = {{in_fd_, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
      int r = poll(p, 2, deadline < 0 ? -1 : static_cast<int>(deadline > now ? deadline - now : 0));
      if (r < 0 && errno != EINTR) return kHungUp;
      if (r > 0 && DrainWake(p[1])) continue;
      if (r > 0) {
        unsigned char buf[64];
        ssize_t n = read(in_fd_, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return kHungUp;
      }
      if (r == 0 && deadline >= 0) return kNoKey;
      continue;
    }
    if (decoder_.HasKey()) return decoder_.PopKey();
    int64_t now = NowMs();
    int wait = -1;
    if (deadline >= 0) wait = static_cast<int>(deadline > now ? deadline - now : 0);
    if (decoder_.Waiting()) {
      int esc_left = static_cast<int>(last_byte_ms_ + kEscapeDelayMs - now);
      if (esc_left < 0) esc_left = 0;
      if (wait < 0 || esc_left < wait) wait = esc_left;
    }
    pollfd p[2] = {{in_fd_, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    int r = poll(p, 2, wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      return kHungUp;
    }
    if (r > 0 && DrainWake(p[1])) continue;
    if (r == 0) {
      if (decoder_.Waiting() && NowMs() - last_byte_ms_ >= kEscapeDelayMs) decoder_.Timeout();
      if (decoder_.HasKey()) return decoder_.PopKey();
      if (deadline >= 0 && NowMs() >= deadline) return kNoKey;
      continue;
    }
    unsigned char buf[64];
    ssize_t n = read(in_fd_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return kHungUp;  // end of input or an error: the terminal has gone away
    for (ssize_t i = 0; i < n; ++i) decoder_.Feed(buf[i]);
    last_byte_ms_ = NowMs();
    if (decoder_.HasKey()) return decoder_.PopKey();
  }
}

bool TtyTerminal::TakeBreak() {
  if (!g_break) return false;
  g_break = 0;
  return true;
}

void TtyTerminal::Restore() {
  if (!active_) return;
  active_ = false;
  Send(writer_.Restore());
  tcsetattr(in_fd_, TCSAFLUSH, &g_saved);
  g_active = 0;
  while (taken_count_ > 0) {
    const Taken& t = taken_[--taken_count_];
    sigaction(t.sig, &t.before, nullptr);
  }
}

}  // namespace platform
