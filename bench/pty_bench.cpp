// Terminal benchmarks: setup and the yardstick (bench/minimal_menu.c, the
// same menu drawn by a minimal C program over ncursesw) run on a
// pseudo-terminal of 80 x 25 (TERM=xterm-256color, C.UTF-8), driven with
// key bytes the way a terminal emulator sends them, with every byte they
// send timed on arrival. The floor (bench/menu_floor.c, the menu written
// at once by a static C program) is started alike, for its start only, and
// so is the floor that first reads game 1's configuration under its lock
// with setup's file calls (menu_floor_locked, in setup's directory), and
// the one that also reads the terminfo entry first (menu_floor_terminfo).
//
// What "the screen is complete" means here: the last text of a picture has
// arrived (the hint "<-Do This First" of the menu, "Quit?" of the quit
// question) and then nothing more comes for a quiet window (50 ms after
// the start, 30 ms after a key). The time reported is that of the last byte
// before the quiet window; the window itself is not counted.
//
// Measures, each over several runs (a first warm-up run is not counted):
//   start -> menu     fork of the child to the last byte of the first menu
//                     (setup with Korv1/Korvane.Cfg present: no advice); of
//                     the floor too, the least any program takes here,
//                     and of the floor with the configuration's lock, and
//                     with the lock and terminfo
//   Down bytes        bytes sent for the first Down arrow, marker on choice 1,
//                     and for each arrow after it, Up and Down by turns (the
//                     arrow sent as CSI "\x1b[B", or as SS3 "\x1bOB" once the
//                     program has switched on application cursor keys)
//   key -> effect     writing an arrow's bytes to the last byte of the answer,
//                     and first to last byte of that answer
//   lone Esc          writing "\x1b" alone to the arrival of "Quit?"
//   stale lock        setup with a stale Korv1/Korvane.CfX: wall time to the
//                     menu, and the child's processor time by then
//                     (/proc/<pid>/schedstat, else utime+stime)
//   memory            at the quit question: the peak resident memory since
//                     the start (VmHWM), and what is resident then, the
//                     pages of files (the program, its libraries) and the
//                     others (heap, stack, data written), from smaps
//
// Usage: pty_bench [--setup PATH] [--yardstick PATH] [--floor PATH]
//                  [--floor-locked PATH] [--floor-terminfo PATH]
//                  [--scratch DIR] [--reps N] [--arrows N] [--lock-reps N]
//                  [--dump] [--no-header]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_util.h"

namespace fs = std::filesystem;
using bench::NowMs;
using bench::Series;

namespace {

constexpr std::string_view kMenuDone = "<-Do This First";
constexpr std::string_view kQuitShown = "Quit?";
constexpr int kStartQuietMs = 50;
constexpr int kKeyQuietMs = 30;

// What arrived after one key: how many bytes, and when the first and the
// last of them came (ms on the session's clock; -1 when nothing came).
struct Burst {
  size_t bytes = 0;
  double first = -1;
  double last = -1;
};

class PtySession {
 public:
  ~PtySession() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  /// Starts `exe` in `cwd` on a new pseudo-terminal of 80 x 25 with exactly
  /// the environment `env`. The session's clock starts just before.
  bool Start(const std::string& exe, const std::vector<std::string>& env, const std::string& cwd) {
    t0_ = NowMs();
    pid_ = bench::StartOnPty(exe, env, cwd, &fd_);
    return pid_ >= 0;
  }

  double Now() const { return NowMs() - t0_; }
  pid_t pid() const { return pid_; }
  const std::string& out() const { return out_; }
  size_t size() const { return out_.size(); }
  bool eof() const { return eof_; }
  double last_byte() const { return last_byte_; }

  void Send(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t w = write(fd_, bytes.data() + done, bytes.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && errno == EAGAIN) {
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, 10);
        continue;
      }
      if (w <= 0) return;
      done += static_cast<size_t>(w);
    }
  }

  /// Waits up to `timeout_ms` for output and takes all that is there.
  /// The number of bytes taken; 0 when the wait ran out; -1 at the end.
  long Pump(int timeout_ms) {
    if (eof_) return -1;
    pollfd p{fd_, POLLIN, 0};
    int r = poll(&p, 1, timeout_ms);
    if (r < 0) return errno == EINTR ? 0 : -1;
    if (r == 0) return 0;
    long total = 0;
    for (;;) {
      char buf[65536];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n > 0) {
        out_.append(buf, static_cast<size_t>(n));
        total += n;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) break;
      eof_ = true;  // EIO: the child's side is closed
      break;
    }
    if (total > 0) last_byte_ = Now();
    return total > 0 ? total : (eof_ ? -1 : 0);
  }

  /// Reads until `needle` occurs at or after offset `from`; the time of the
  /// read that completed it, or -1 when it did not come within `limit_ms`.
  double WaitFor(std::string_view needle, size_t from, int limit_ms) {
    const double until = Now() + limit_ms;
    for (;;) {
      if (out_.find(needle, from) != std::string::npos) return last_byte_;
      double left = until - Now();
      if (left <= 0 || Pump(static_cast<int>(left) + 1) < 0) {
        return out_.find(needle, from) != std::string::npos ? last_byte_ : -1;
      }
    }
  }

  /// Reads until nothing has come for `quiet_ms` (or the end, or
  /// `limit_ms`); what arrived after offset `from`.
  Burst WaitQuiet(size_t from, int quiet_ms, int limit_ms = 10000) {
    Burst b;
    const double until = Now() + limit_ms;
    for (;;) {
      size_t before = out_.size();
      long n = Pump(quiet_ms);
      if (n > 0 && b.first < 0 && out_.size() > from && before <= from) b.first = last_byte_;
      if (n <= 0 || Now() > until) break;
    }
    if (out_.size() > from) {
      b.bytes = out_.size() - from;
      if (b.first < 0) b.first = last_byte_;
      b.last = last_byte_;
    }
    return b;
  }

  /// The bytes a terminal sends for an arrow ('A' Up, 'B' Down): SS3 when
  /// the program has put the terminal in application cursor mode (as
  /// curses does with the keypad on), CSI otherwise.
  std::string Arrow(char final_byte) const {
    size_t set = out_.rfind("\x1b[?1h");
    size_t reset = out_.rfind("\x1b[?1l");
    bool app = set != std::string::npos && (reset == std::string::npos || reset < set);
    return std::string(app ? "\x1bO" : "\x1b[") + final_byte;
  }

  /// Sends one key and times its answer: key -> first and last byte.
  Burst Key(std::string_view bytes) {
    size_t from = size();
    double sent = Now();
    Send(bytes);
    Burst b = WaitQuiet(from, kKeyQuietMs);
    if (b.bytes > 0) {
      b.first -= sent;
      b.last -= sent;
    }
    return b;
  }

  /// The child's processor time so far, in ms.
  double CpuMs() const {
    std::ifstream sched("/proc/" + std::to_string(pid_) + "/schedstat");
    unsigned long long ns = 0;
    if (sched >> ns) return static_cast<double>(ns) / 1e6;
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t paren = all.rfind(')');
    if (paren == std::string::npos) return -1;
    std::istringstream rest(all.substr(paren + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::stoull(field);
      if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  /// Reads to the end and reaps the child; its processor time in ms from
  /// its resource usage, -1 when it did not end within `limit_ms`.
  double Finish(int limit_ms, int* status) {
    const double until = Now() + limit_ms;
    while (!eof_ && Now() < until) Pump(50);
    rusage ru{};
    for (;;) {
      pid_t r = wait4(pid_, status, WNOHANG, &ru);
      if (r == pid_) break;
      if (Now() >= until) {
        kill(pid_, SIGKILL);
        wait4(pid_, status, 0, &ru);
        reaped_ = true;
        return -1;
      }
      usleep(1000);
    }
    reaped_ = true;
    auto ms = [](const timeval& tv) {
      return static_cast<double>(tv.tv_sec) * 1e3 + static_cast<double>(tv.tv_usec) / 1e3;
    };
    return ms(ru.ru_utime) + ms(ru.ru_stime);
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool reaped_ = false;
  bool eof_ = false;
  double t0_ = 0;
  double last_byte_ = -1;
  std::string out_;
};

std::string Escaped(std::string_view bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      s += "\\e";
    } else if (c >= 0x20 && c < 0x7f) {
      s += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      s += hex;
    }
  }
  return s;
}

struct Program {
  std::string name;
  std::string exe;  // what to start
  std::string cwd;  // where
  std::vector<std::string> env;
  std::string end_text;  // what its closing screen shows

  // Results
  Series start_ms, down_bytes, later_bytes, key_last_ms, key_spread_ms, esc_ms, run_cpu_ms, peak_kib;
  Series file_kib, anon_kib;
  std::string start_dump, down_dump;
};

std::vector<std::string> BaseEnv() {
  std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  for (const char* var : {"PATH", "HOME"}) {
    if (const char* v = std::getenv(var)) env.push_back(std::string(var) + "=" + v);
  }
  return env;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A stored configuration of game 1: length-prefixed fields in 1033 bytes.
std::string ConfigBytes() {
  std::string rec(1033, '\0');
  auto field = [&rec](size_t at, std::string_view text) {
    rec[at] = static_cast<char>(text.size());
    rec.replace(at + 1, text.size(), text);
  };
  field(0, "C:\\LORD\\");
  field(256, "Sysop");
  field(777, "C:\\GSZ\\GSZ.EXE");
  return rec;
}

// The tree setup runs in: drive C: with the program in DOORS/KORV and the
// configuration of game 1 in place.
fs::path MakeSetupTree(const fs::path& scratch, const std::string& setup_exe) {
  fs::path root = bench::FreshDir(scratch, "pty-tree");
  fs::path prog = root / "DOORS" / "KORV";
  fs::create_directories(prog / "Korv1");
  fs::create_directories(root / "LORD");
  fs::copy_file(setup_exe, prog / "setup", fs::copy_options::overwrite_existing);
  fs::permissions(prog / "setup", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  WriteFile(prog / "Korv1" / "Korvane.Cfg", ConfigBytes());
  return root;
}

// The peak resident memory of a running process since its exec, in KiB
// (VmHWM); -1 when it cannot be read.
double PeakKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6));
  }
  return -1;
}

// What of a running process is resident now, in KiB: the pages of its
// mappings of files (the program and its libraries) and the others (heap,
// stack, the data written). False when /proc cannot tell.
bool ResidentKib(pid_t pid, double* file, double* other) {
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::string line;
  bool of_file = false, any = false;
  *file = *other = 0;
  while (std::getline(smaps, line)) {
    if (line.rfind("Rss:", 0) == 0) {
      (of_file ? *file : *other) += std::stod(line.substr(4));
      any = true;
      continue;
    }
    // A mapping's first line: address range, permissions, offset, device,
    // inode (0 for none), path.
    std::istringstream fields(line);
    std::string range, perms, offset, dev;
    unsigned long inode = 0;
    if (fields >> range >> perms >> offset >> dev >> inode && range.back() != ':') of_file = inode != 0;
  }
  return any;
}

// One run of a menu program: start, arrows, lone Esc, quit. False when the
// program did not behave as expected (the run is then not counted).
bool MenuRun(Program& p, int arrows, bool count, bool dump) {
  PtySession s;
  if (!s.Start(p.exe, p.env, p.cwd)) return false;
  if (s.WaitFor(kMenuDone, 0, 5000) < 0) {
    std::fprintf(stderr, "%s: no menu within 5 s; it sent: %s\n", p.name.c_str(), Escaped(s.out()).c_str());
    return false;
  }
  Burst menu = s.WaitQuiet(0, kStartQuietMs);
  double start_ms = menu.last;

  std::vector<Burst> keys;
  for (int k = 0; k < arrows; ++k) {
    size_t from = s.size();
    Burst b = s.Key(s.Arrow(k % 2 == 0 ? 'B' : 'A'));
    if (b.bytes == 0) {
      std::fprintf(stderr, "%s: no answer to an arrow\n", p.name.c_str());
      return false;
    }
    if (k == 0 && dump) {
      p.start_dump = s.out().substr(0, from);
      p.down_dump = s.out().substr(from);
    }
    keys.push_back(b);
  }

  size_t from = s.size();
  double sent = s.Now();
  s.Send("\x1b");
  double shown = s.WaitFor(kQuitShown, from, 2000);
  if (shown < 0) {
    std::fprintf(stderr, "%s: no quit question after a lone Esc\n", p.name.c_str());
    return false;
  }
  s.WaitQuiet(from, kKeyQuietMs);
  const double peak_kib = PeakKib(s.pid());
  double file_kib = 0, anon_kib = 0;
  const bool resident = ResidentKib(s.pid(), &file_kib, &anon_kib);
  s.Send("y");
  int status = 0;
  double cpu = s.Finish(5000, &status);
  if (cpu < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      (!p.end_text.empty() && s.out().find(p.end_text) == std::string::npos)) {
    std::fprintf(stderr, "%s: did not end as it should (status %d)\n", p.name.c_str(), status);
    return false;
  }
  if (!count) return true;
  p.start_ms.Add(start_ms);
  for (size_t k = 0; k < keys.size(); ++k) {
    (k == 0 ? p.down_bytes : p.later_bytes).Add(static_cast<double>(keys[k].bytes));
    p.key_last_ms.Add(keys[k].last);
    p.key_spread_ms.Add(keys[k].last - keys[k].first);
  }
  p.esc_ms.Add(shown - sent);
  p.run_cpu_ms.Add(cpu);
  if (peak_kib > 0) p.peak_kib.Add(peak_kib);
  if (resident) {
    p.file_kib.Add(file_kib);
    p.anon_kib.Add(anon_kib);
  }
  return true;
}

// One start of the floor: the menu, then a key that ends it.
bool StartRun(Program& p, bool count) {
  PtySession s;
  if (!s.Start(p.exe, p.env, p.cwd)) return false;
  if (s.WaitFor(kMenuDone, 0, 5000) < 0) {
    std::fprintf(stderr, "%s: no menu within 5 s\n", p.name.c_str());
    return false;
  }
  Burst menu = s.WaitQuiet(0, kStartQuietMs);
  s.Send("y");
  int status = 0;
  if (s.Finish(5000, &status) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s: did not end as it should (status %d)\n", p.name.c_str(), status);
    return false;
  }
  if (count) p.start_ms.Add(menu.last);
  return true;
}

struct LockResult {
  Series wall_ms, cpu_ms, cpu_pct, total_cpu_ms;
};

// setup against a stale lock on its configuration file: the lock is there
// before it starts and nobody removes it, so it waits its full 55 ticks.
bool LockRun(Program& setup, const fs::path& tree, LockResult& r) {
  fs::path lock = tree / "DOORS" / "KORV" / "Korv1" / "Korvane.CfX";
  WriteFile(lock, "");
  PtySession s;
  if (!s.Start(setup.exe, setup.env, setup.cwd)) return false;
  if (s.WaitFor(kMenuDone, 0, 10000) < 0) return false;
  Burst menu = s.WaitQuiet(0, kStartQuietMs);
  double cpu = s.CpuMs();
  s.Send("q");
  s.WaitFor(kQuitShown, menu.bytes, 2000);
  s.Send("y");
  int status = 0;
  double total = s.Finish(5000, &status);
  if (total < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  // Its own lock, made where the stale one was broken, has the name DOS stores.
  if (fs::exists(lock) || fs::exists(lock.parent_path() / "KORVANE.CFX")) {
    std::fprintf(stderr, "setup left the lock file behind\n");
    return false;
  }
  r.wall_ms.Add(menu.last);
  r.cpu_ms.Add(cpu);
  r.cpu_pct.Add(100.0 * cpu / menu.last);
  r.total_cpu_ms.Add(total);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path self = bench::SelfDir();
  std::string setup_exe = (self.parent_path() / "bin" / "setup").string();
  std::string yard_exe = (self / "minimal_menu").string();
  std::string floor_exe = (self / "menu_floor").string();
  std::string floor_locked_exe = (self / "menu_floor_locked").string();
  std::string floor_terminfo_exe = (self / "menu_floor_terminfo").string();
  fs::path scratch = self / "scratch";
  int reps = 10, arrows = 10, lock_reps = 3;
  bool dump = false, header = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--setup")
      setup_exe = fs::absolute(next()).string();  // the child starts it from another directory
    else if (a == "--yardstick")
      yard_exe = fs::absolute(next()).string();
    else if (a == "--floor")
      floor_exe = fs::absolute(next()).string();
    else if (a == "--floor-locked")
      floor_locked_exe = fs::absolute(next()).string();
    else if (a == "--floor-terminfo")
      floor_terminfo_exe = fs::absolute(next()).string();
    else if (a == "--scratch")
      scratch = next();
    else if (a == "--reps")
      reps = std::atoi(next().c_str());
    else if (a == "--arrows")
      arrows = std::atoi(next().c_str());
    else if (a == "--lock-reps")
      lock_reps = std::atoi(next().c_str());
    else if (a == "--dump")
      dump = true;
    else if (a == "--no-header")
      header = false;
    else {
      std::fprintf(
          stderr,
          "usage: %s [--setup PATH] [--yardstick PATH] [--floor PATH] [--floor-locked PATH] [--floor-terminfo PATH] "
          "[--scratch DIR] "
          "[--reps N] [--arrows N] [--lock-reps N] [--dump] [--no-header]\n",
          argv[0]);
      return 2;
    }
  }
  signal(SIGPIPE, SIG_IGN);
  fs::create_directories(scratch);
  scratch = fs::canonical(scratch);
  fs::path tree = MakeSetupTree(scratch, setup_exe);

  Program setup;
  setup.name = "setup";
  setup.exe = (tree / "DOORS" / "KORV" / "setup").string();
  setup.cwd = (tree / "DOORS" / "KORV").string();
  setup.env = BaseEnv();
  setup.env.push_back("DOS_DRIVE_C=" + tree.string());
  setup.end_text = "***SETUP COMPLETE***";
  Program yard;
  yard.name = "yardstick";
  yard.exe = yard_exe;
  yard.cwd = scratch.string();
  yard.env = BaseEnv();
  Program floor;
  floor.name = "floor";
  floor.exe = floor_exe;
  floor.cwd = scratch.string();
  floor.env = BaseEnv();
  Program floor_locked;
  floor_locked.name = "floor+lock";
  floor_locked.exe = floor_locked_exe;
  floor_locked.cwd = setup.cwd;
  floor_locked.env = BaseEnv();
  Program floor_terminfo = floor_locked;
  floor_terminfo.name = "floor+lock+terminfo";
  floor_terminfo.exe = floor_terminfo_exe;

  // Warm-up run of each, then the counted runs, the programs taking turns.
  int failures = 0;
  for (int run = 0; run <= reps; ++run) {
    for (Program* p : {&setup, &yard}) {
      if (!MenuRun(*p, arrows, run > 0, dump && run == 1)) ++failures;
    }
    if (!StartRun(floor, run > 0)) ++failures;
    if (!StartRun(floor_locked, run > 0)) ++failures;
    if (!StartRun(floor_terminfo, run > 0)) ++failures;
  }
  LockResult lock;
  for (int run = 0; run < lock_reps; ++run) {
    if (!LockRun(setup, tree, lock)) ++failures;
  }

  if (header) bench::PrintHeader();
  for (Program* p : {&setup, &yard, &floor, &floor_locked, &floor_terminfo}) {
    bench::PrintRow("a. start -> full menu", p->name, p->start_ms, "ms", p == &setup ? "<= yardstick" : "");
  }
  for (Program* p : {&setup, &yard}) {
    bench::PrintRow("b. bytes for one Down", p->name, p->down_bytes, "B", p == &setup ? "<= yardstick, 60" : "", 0);
  }
  for (Program* p : {&setup, &yard}) {
    bench::PrintRow("b. bytes per arrow, Up/Down after", p->name, p->later_bytes, "B", "", 0);
  }
  for (Program* p : {&setup, &yard}) {
    bench::PrintRow("c. arrow key -> last byte", p->name, p->key_last_ms, "ms", p == &setup ? "< 1 ms" : "");
  }
  for (Program* p : {&setup, &yard}) {
    bench::PrintRow("c. arrow answer first -> last byte", p->name, p->key_spread_ms, "ms", p == &setup ? "< 1 ms" : "");
  }
  for (Program* p : {&setup, &yard}) {
    bench::PrintRow("d. lone Esc -> \"Quit?\"", p->name, p->esc_ms, "ms", p == &setup ? "25 ms (floor)" : "");
  }
  bench::PrintRow("e. stale lock: start -> menu", "setup", lock.wall_ms, "ms", "about 3 s");
  bench::PrintRow("e. stale lock: CPU until menu", "setup", lock.cpu_ms, "ms", "");
  bench::PrintRow("e. stale lock: CPU / wall", "setup", lock.cpu_pct, "%", "< 1 %");
  bench::PrintRow("e. stale lock: CPU of whole run", "setup", lock.total_cpu_ms, "ms", "");
  for (Program* p : {&setup, &yard}) {
    bench::PrintRow("   CPU of a whole menu run", p->name, p->run_cpu_ms, "ms", "");
  }
  for (Program* p : {&setup, &yard}) {
    bench::PrintRow("f. peak memory (VmHWM), at Quit?", p->name, p->peak_kib, "KiB",
                    p == &setup ? "<= 0.5 x yardstick" : "", 0);
  }
  for (Program* p : {&setup, &yard}) {
    bench::PrintRow("f. resident at Quit?: files", p->name, p->file_kib, "KiB", "", 0);
  }
  for (Program* p : {&setup, &yard}) {
    bench::PrintRow("f. resident at Quit?: the rest", p->name, p->anon_kib, "KiB", "", 0);
  }
  if (!setup.start_ms.empty() && !yard.start_ms.empty()) {
    Series start_ratio, floor_ratio, peak_ratio;
    start_ratio.Add(setup.start_ms.Median() / yard.start_ms.Median());
    if (!floor.start_ms.empty()) floor_ratio.Add(floor.start_ms.Median() / yard.start_ms.Median());
    if (!setup.peak_kib.empty() && !yard.peak_kib.empty())
      peak_ratio.Add(setup.peak_kib.Median() / yard.peak_kib.Median());
    bench::PrintRow("a. start / yardstick (medians)", "setup", start_ratio, "x", "");
    bench::PrintRow("a. start / yardstick (medians)", "floor", floor_ratio, "x", "");
    // The goal of the start, against the least any program drawing the menu
    // takes here, measured in the same run.
    Series over_floor;
    if (!floor.start_ms.empty()) over_floor.Add(setup.start_ms.Median() / floor.start_ms.Median());
    bench::PrintRow("a. start / floor (medians)", "setup", over_floor, "x", "<= 1.2");
    // What of that the configuration's lock alone takes: the file system's
    // charge for the one step setup must take before its menu.
    Series locked_over_floor;
    if (!floor.start_ms.empty() && !floor_locked.start_ms.empty())
      locked_over_floor.Add(floor_locked.start_ms.Median() / floor.start_ms.Median());
    bench::PrintRow("a. start / floor (medians)", "floor+lock", locked_over_floor, "x", "");
    Series terminfo_over_floor;
    if (!floor.start_ms.empty() && !floor_terminfo.start_ms.empty())
      terminfo_over_floor.Add(floor_terminfo.start_ms.Median() / floor.start_ms.Median());
    bench::PrintRow("a. start / floor (medians)", "floor+lock+terminfo", terminfo_over_floor, "x", "");
    bench::PrintRow("f. peak memory / yardstick", "setup", peak_ratio, "x", "<= 0.5");
  }
  if (dump) {
    for (Program* p : {&setup, &yard}) {
      std::fprintf(stderr, "%s, start to menu (%zu bytes): %s\n", p->name.c_str(), p->start_dump.size(),
                   Escaped(p->start_dump).c_str());
      std::fprintf(stderr, "%s, one Down (%zu bytes): %s\n", p->name.c_str(), p->down_dump.size(),
                   Escaped(p->down_dump).c_str());
    }
  }
  fs::remove_all(tree);
  if (failures > 0) std::fprintf(stderr, "pty_bench: %d runs failed and were not counted\n", failures);
  return failures > 0 ? 1 : 0;
}
