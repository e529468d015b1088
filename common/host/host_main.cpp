#include "host/host_main.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/cp437.h"
#include "dos/dos_files.h"
#include "dos/printed_lines.h"
#include "dos/report.h"
#include "host/posix_host_fs.h"
#include "host/posix_host_process.h"
#include "host/system_clock.h"
#include "host/tty_terminal.h"

namespace platform {
namespace {

// A configuration file read whole, never waiting: a pipe or a device at
// its name is refused before any read, and a file past the limit is
// refused rather than read on.
int ReadConfigFile(const std::string& path, std::string* bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  int err = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : !S_ISREG(st.st_mode) ? EINVAL : 0;
  char buf[65536];
  while (err == 0) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    bytes->append(buf, static_cast<size_t>(n));
    if (bytes->size() > kMaxConfigBytes) err = EFBIG;
  }
  ::close(fd);
  return err;
}

std::string ReadLink(const char* path) {
  char buf[PATH_MAX];
  ssize_t n = readlink(path, buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Writes what a program prints to standard output and makes sure it got
// there, as the core utilities do: a write or close that fails (a full
// disk, a closed output) is told on standard error and ends the program
// with kCannotStart instead of passing for success. A reader that closes a
// pipe early still ends the program by SIGPIPE.
int PrintAll(const ProgramInfo& info, const std::string& text, int code) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
  const int err = errno;
  const bool closed = std::fclose(stdout) == 0;
  if (written && flushed && closed) return code;
  const int why = written && flushed ? errno : err;
  std::fputs(FitLines(std::string(info.name) +
                      ": cannot write to standard output: " + (why != 0 ? std::strerror(why) : "write error"))
                 .c_str(),
             stderr);
  return kCannotStart;
}

// A report runs on the real host, which it only looks at.
int Report(const ProgramInfo& info, const StartPlace& place, const std::function<int(Dos&, std::string&)>& report) {
  PosixHostFs host_fs;
  PosixHostProcess process;
  SystemClock clock;
  std::string out;
  const int code = RunReport(host_fs, process, clock, place.drives, place.cwd, place.program_path, report, out);
  return PrintAll(info, out, code);
}

}  // namespace

int RunOnHost(const ProgramInfo& info, int argc, char** argv, const std::function<void(Dos&)>& program,
              const std::function<int(Dos&, std::string&)>& report) {
  // A write past the file size limit (ulimit -f) fails with EFBIG, which
  // is a disk write error to DOS, instead of killing the program.
  signal(SIGXFSZ, SIG_IGN);
  HostView view;
  view.getenv = [](const char* var) { return std::getenv(var); };
  view.stdin_is_tty = isatty(STDIN_FILENO);
  view.stdout_is_tty = isatty(STDOUT_FILENO);
  view.exe = ReadLink("/proc/self/exe");
  char cwd_buf[PATH_MAX];
  if (getcwd(cwd_buf, sizeof cwd_buf) != nullptr) view.cwd = cwd_buf;
  view.kind = [](const std::string& path) -> char {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return 0;
    return S_ISDIR(st.st_mode) ? 'd' : 'f';
  };
  view.read_file = ReadConfigFile;
  auto start = PrepareStart(info, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), view);
  if (const EarlyEnd* end = std::get_if<EarlyEnd>(&start)) {
    std::fputs(end->err.c_str(), stderr);
    return end->out.empty() ? end->code : PrintAll(info, end->out, end->code);
  }
  const StartPlace& place = std::get<StartPlace>(start);
  if (place.report) return Report(info, place, report);

  std::string error;
  std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(STDIN_FILENO, STDOUT_FILENO, &error);
  if (!terminal) {
    std::fputs(FitLines(std::string(info.name) + ": cannot use the terminal: " + error).c_str(), stderr);
    return kCannotStart;
  }

  static PosixHostFs host_fs;
  static PosixHostProcess process;
  static SystemClock clock;
  static DosFiles files(host_fs, process, place.drives, place.cwd);
  TtyTerminal* tty = terminal.release();  // lives until the process ends
  static Dos dos(files, *tty, clock, place.program_path, [tty](int code, const std::string& text) {
    tty->Restore();
    // The runtime error line goes where the cursor is, which Dos has put in
    // column 1 of a row of its own; it and the lines that follow it are
    // written on a cleared rest of the terminal, so that what the screen
    // showed there does not mix with them.
    const std::string out = text.empty() ? text : tty->ClearBelow() + text;
    if (!out.empty()) {
      ssize_t ignored = write(STDOUT_FILENO, out.data(), out.size());
      (void)ignored;
    }
    _exit(code);
  });
  program(dos);
  dos.Exit(0);
}

}  // namespace platform
