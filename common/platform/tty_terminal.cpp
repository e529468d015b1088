#include "platform/tty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>


// terminfo last: its header defines many short macro names.
#include <curses.h>
#include <term.h>
#undef cursor_visible

namespace platform {
namespace {

// State the signal handlers need; one terminal is taken over per process.
volatile sig_atomic_t g_break = 0;
volatile sig_atomic_t g_resized = 0;
int g_in_fd = -1;
int g_out_fd = -1;
termios g_saved;
char g_restore[128];
size_t g_restore_len = 0;

void OnBreak(int) { g_break = 1; }
void OnResize(int) { g_resized = 1; }

// SIGTERM, SIGHUP and the like: give the terminal back, then die of the
// signal as the program would have without us.
void OnFatal(int sig) {
  if (g_restore_len > 0) {
    ssize_t ignored = write(g_out_fd, g_restore, g_restore_len);
    (void)ignored;
  }
  tcsetattr(g_in_fd, TCSAFLUSH, &g_saved);
  signal(sig, SIG_DFL);
  raise(sig);
}

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The terminal's control strings from its terminfo description, with the
// ANSI ones where it has none (or there is no description at all).
TerminalCaps CapsOf(int out_fd) {
  int err = 0;
  const bool have = setupterm(nullptr, out_fd, &err) == OK;
  auto str = [have](const char* name, const char* fallback) -> std::string {
    char* s = have ? tigetstr(name) : nullptr;
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return fallback;
    return s;
  };
  TerminalCaps c;
  bool bce = false;
  if (have) {
    int n = tigetnum("colors");
    c.colours = n > 0 ? n : 0;
    bce = tigetflag("bce") > 0;
  }
  c.cup = str("cup", "\033[%i%p1%d;%p2%dH");
  c.cuf = str("cuf", "\033[%p1%dC");
  c.clear = str("clear", "\033[H\033[2J");
  c.sgr0 = str("sgr0", "\033[m");
  c.bold = str("bold", "\033[1m");
  c.setaf = str("setaf", "\033[3%p1%dm");
  c.setab = str("setab", "\033[4%p1%dm");
  c.civis = str("civis", "\033[?25l");
  c.cnorm = str("cnorm", "\033[?25h");
  c.rmam = str("rmam", "");
  c.smam = str("smam", "");
  c.ech = bce ? str("ech", "") : "";
  c.expand = [](const std::string& cap, int a, int b) -> std::string { return tiparm(cap.c_str(), a, b); };
  return c;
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

TtyTerminal::TtyTerminal(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd), writer_(CapsOf(out_fd)) {
  // Signals may end the program before Restore runs: keep what puts the
  // terminal back ready for them.
  const std::string restore = writer_.Restore();
  g_restore_len = restore.size() < sizeof g_restore ? restore.size() : 0;
  std::memcpy(g_restore, restore.data(), g_restore_len);
  g_in_fd = in_fd;
  g_out_fd = out_fd;

  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnBreak;
  sigaction(SIGINT, &sa, nullptr);
  sa.sa_handler = OnResize;
  sigaction(SIGWINCH, &sa, nullptr);
  sa.sa_handler = OnFatal;
  for (int sig : kFatalSignals) sigaction(sig, &sa, nullptr);

  // Keys as they are typed, no echo; Ctrl-C stays a signal (it is the
  // Ctrl-Break of DOS), Ctrl-S, Ctrl-Q, Ctrl-Z and Ctrl-\ become keys.
  termios raw = g_saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cc[VINTR] = 3;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(in_fd, TCSAFLUSH, &raw);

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

void TtyTerminal::Send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = write(out_fd_, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      break;  // the terminal is gone; there is nobody to show anything to
    }
    done += static_cast<size_t>(w);
  }
}

void TtyTerminal::Present(const TextScreen& screen) {
  if (!active_) return;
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

int TtyTerminal::ReadKey(int timeout_ms) {
  const int64_t deadline = timeout_ms >= 0 ? NowMs() + timeout_ms : -1;
  for (;;) {
    if (g_break || g_resized) return kInterrupted;
    if (too_small_shown_) {
      decoder_.Clear();
      int64_t now = NowMs();
      pollfd p{in_fd_, POLLIN, 0};
      int r = poll(&p, 1, deadline < 0 ? -1 : static_cast<int>(deadline > now ? deadline - now : 0));
      if (r < 0 && errno != EINTR) return kHungUp;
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
    pollfd p{in_fd_, POLLIN, 0};
    int r = poll(&p, 1, wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      return kHungUp;
    }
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
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  for (int sig : kFatalSignals) sigaction(sig, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGWINCH, &sa, nullptr);
  g_restore_len = 0;
}

}  // namespace platform
