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

#include "platform/cp437.h"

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

// DOS colour numbers (blue 1, red 4) against ANSI ones (red 1, blue 4).
constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool IsBlank(uint8_t ch) { return ch == ' ' || ch == 0 || ch == 255; }

// Two cells look the same on the terminal: a blank shows only its background.
bool LookSame(const Cell& a, const Cell& b) {
  if (a.ch != b.ch) return false;
  if (IsBlank(a.ch)) return (a.attr & 0x70) == (b.attr & 0x70);
  return (a.attr & 0x7F) == (b.attr & 0x7F);
}

}  // namespace

struct TtyTerminal::Caps {
  std::string Str(const char* name, const char* fallback) {
    char* s = have_terminfo ? tigetstr(name) : nullptr;
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return fallback;
    return s;
  }
  static std::string Param(const std::string& cap, int a, int b = 0) {
    if (cap.empty()) return {};
    return tiparm(cap.c_str(), a, b);
  }

  bool have_terminfo = false;
  int colours = 8;
  bool bce = false;
  std::string cup, cuf, clear, sgr0, bold, setaf, setab, civis, cnorm, rmam, smam, ech;
};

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

TtyTerminal::TtyTerminal(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd), caps_(std::make_unique<Caps>()) {
  int err = 0;
  caps_->have_terminfo = setupterm(nullptr, out_fd, &err) == OK;
  Caps& c = *caps_;
  if (c.have_terminfo) {
    int n = tigetnum("colors");
    c.colours = n > 0 ? n : 0;
    c.bce = tigetflag("bce") > 0;
  }
  c.cup = c.Str("cup", "\033[%i%p1%d;%p2%dH");
  c.cuf = c.Str("cuf", "\033[%p1%dC");
  c.clear = c.Str("clear", "\033[H\033[2J");
  c.sgr0 = c.Str("sgr0", "\033[m");
  c.bold = c.Str("bold", "\033[1m");
  c.setaf = c.Str("setaf", "\033[3%p1%dm");
  c.setab = c.Str("setab", "\033[4%p1%dm");
  c.civis = c.Str("civis", "\033[?25l");
  c.cnorm = c.Str("cnorm", "\033[?25h");
  c.rmam = c.Str("rmam", "");
  c.smam = c.Str("smam", "");
  c.ech = c.bce ? c.Str("ech", "") : "";

  // Signals may end the program before Restore runs: keep what puts the
  // terminal back ready for them.
  std::string restore = c.sgr0 + c.cnorm + c.smam;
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

  out_ += c.rmam;  // a cell in the last column must never wrap or scroll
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

void TtyTerminal::Send() {
  size_t done = 0;
  while (done < out_.size()) {
    ssize_t w = write(out_fd_, out_.data() + done, out_.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      break;  // the terminal is gone; there is nobody to show anything to
    }
    done += static_cast<size_t>(w);
  }
  out_.clear();
}

void TtyTerminal::ShowTooSmall() {
  const Caps& c = *caps_;
  out_ += c.sgr0 + c.clear;
  out_ += "This program needs a terminal of at least 80 x 25.";
  out_ += Caps::Param(c.cup, 1, 0);
  out_ += "This one is " + std::to_string(cols_) + " x " + std::to_string(rows_) + ": make it larger.";
  too_small_shown_ = true;
  was_hidden_ = true;
  decoder_.Clear();
  front_valid_ = false;
  term_x_ = term_y_ = -1;
  cur_fg_ = cur_bg_ = -1;
  cur_bold_ = false;
  cursor_visible_ = -1;
}

void TtyTerminal::MoveTo(int x, int y, const TextScreen& screen) {
  if (term_x_ == x && term_y_ == y) return;
  const Caps& c = *caps_;
  std::string best = Caps::Param(c.cup, y - 1, x - 1);
  if (term_y_ == y && term_x_ > 0 && x > term_x_) {
    std::string right = Caps::Param(c.cuf, x - term_x_);
    if (!right.empty() && right.size() < best.size()) best = right;
    // Writing the unchanged cells again is often shorter than a move.
    if (x - term_x_ <= 8) {
      std::string again;
      bool ok = true;
      for (int cx = term_x_; cx < x && ok; ++cx) {
        const Cell& cell = screen.At(cx, y);
        int fg = cell.attr & 0x0F;
        int bg = (cell.attr >> 4) & 7;
        ok = bg == cur_bg_ && (IsBlank(cell.ch) || fg == cur_fg_);
        AppendUtf8(Cp437Glyph(cell.ch), again);
      }
      if (ok && again.size() < best.size()) best = again;
    }
  } else if (x == 1 && term_y_ > 0 && (y == term_y_ || y == term_y_ + 1)) {
    best = y == term_y_ ? "\r" : "\r\n";
  }
  out_ += best;
  term_x_ = x;
  term_y_ = y;
}

void TtyTerminal::SetColours(uint8_t attr, bool blank) {
  const Caps& c = *caps_;
  if (c.colours < 8) return;
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 7;
  if (c.colours < 16) {
    bool bright = (fg & 8) != 0;
    if (!blank && cur_bold_ && !bright) {
      out_ += c.sgr0;
      cur_bold_ = false;
      cur_fg_ = cur_bg_ = -1;
    }
    if (!blank && bright && !cur_bold_) {
      out_ += c.bold;
      cur_bold_ = true;
    }
  }
  if (!blank && cur_fg_ != fg) {
    int ansi = kAnsiOfDos[fg & 7] + (c.colours >= 16 && (fg & 8) ? 8 : 0);
    out_ += Caps::Param(c.setaf, ansi);
    cur_fg_ = fg;
  }
  if (cur_bg_ != bg) {
    out_ += Caps::Param(c.setab, kAnsiOfDos[bg]);
    cur_bg_ = bg;
  }
}

void TtyTerminal::Present(const TextScreen& screen) {
  if (!active_) return;
  const Caps& c = *caps_;
  if (g_resized) {
    g_resized = 0;
    QuerySize();
    front_valid_ = false;
    too_small_shown_ = false;  // the notice tells the new size, or goes
  }
  if (cols_ < TextScreen::kCols || rows_ < TextScreen::kRows) {
    if (!too_small_shown_) {
      ShowTooSmall();
      Send();
    }
    return;
  }
  if (!front_valid_) {
    // Back from the notice: what was typed while it showed is dropped.
    if (was_hidden_) {
      tcflush(in_fd_, TCIFLUSH);
      decoder_.Clear();
      was_hidden_ = false;
    }
    out_ += c.sgr0 + c.clear;
    term_x_ = term_y_ = 1;
    cur_fg_ = cur_bg_ = -1;
    cur_bold_ = false;
  }

  for (int y = 1; y <= TextScreen::kRows; ++y) {
    for (int x = 1; x <= TextScreen::kCols; ++x) {
      const Cell& cell = screen.At(x, y);
      if (front_valid_ && LookSame(front_[y - 1][x - 1], cell)) continue;
      bool blank = IsBlank(cell.ch);
      // A long run of blanks of one background, up to its last changed
      // cell (unchanged blanks inside it may be erased again): one erase.
      if (blank && !c.ech.empty()) {
        int run = 0;
        int reach = 0;
        while (x + run <= TextScreen::kCols) {
          const Cell& r = screen.At(x + run, y);
          if (!IsBlank(r.ch) || (r.attr & 0x70) != (cell.attr & 0x70)) break;
          bool unchanged = front_valid_ && LookSame(front_[y - 1][x + run - 1], r);
          ++run;
          if (!unchanged) reach = run;
        }
        run = reach;
        if (run >= 8) {
          MoveTo(x, y, screen);
          SetColours(cell.attr, true);
          out_ += Caps::Param(c.ech, run);
          for (int i = 0; i < run; ++i) front_[y - 1][x + i - 1] = screen.At(x + i, y);
          x += run - 1;
          continue;
        }
      }
      MoveTo(x, y, screen);
      SetColours(cell.attr, blank);
      AppendUtf8(Cp437Glyph(cell.ch), out_);
      front_[y - 1][x - 1] = cell;
      // After the last column the terminal's cursor position is its own.
      term_x_ = x < TextScreen::kCols ? x + 1 : -1;
    }
  }
  front_valid_ = true;
  last_x_ = screen.x();
  last_y_ = screen.y();

  int visible = screen.cursor_visible() ? 1 : 0;
  if (visible) MoveTo(screen.x(), screen.y(), screen);
  if (visible != cursor_visible_) {
    out_ += visible ? c.cnorm : c.civis;
    cursor_visible_ = visible;
  }
  Send();
}

// While the "too small" notice hides the screen, nothing typed reaches the
// program: the keys are read and dropped, and the wait goes on until a
// resize (after which the program shows its screen again) or Ctrl-C.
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
  const Caps& c = *caps_;
  if (!too_small_shown_ && front_valid_) {
    // Leave the cursor where the program left it, so that what follows
    // (the shell's prompt, a runtime error line) comes right there.
    out_ += Caps::Param(c.cup, last_y_ - 1, last_x_ - 1);
  }
  out_ += c.sgr0 + c.cnorm + c.smam;
  Send();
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
