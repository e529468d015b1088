#include "platform/host_main.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/posix_host_fs.h"
#include "platform/tty_terminal.h"

namespace platform {
namespace {

std::string ReadLink(const char* path) {
  char buf[PATH_MAX];
  ssize_t n = readlink(path, buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace

int RunOnHost(const char* name, const std::function<void(Dos&)>& program) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "%s: needs a terminal of at least 80 x 25 for its screen and keyboard; "
                         "run it in a terminal window.\n", name);
    return 1;
  }

  DriveMap drives = DriveMap::FromEnvironment([](const char* var) { return std::getenv(var); });
  const std::string exe = ReadLink("/proc/self/exe");
  const size_t slash = exe.find_last_of('/');
  const std::string exe_dir = slash == 0 ? "/" : exe.substr(0, slash);
  auto program_dir = drives.DosDirOf(exe_dir);
  auto exe_name = Utf8ToCp437(exe.substr(slash + 1));
  if (exe.empty() || !program_dir || !exe_name) {
    std::fprintf(stderr, "%s: the program's directory %s is on no DOS drive; set DOS_DRIVE_C "
                         "(or another DOS_DRIVE_x) to a directory that holds it.\n", name, exe_dir.c_str());
    return 1;
  }

  // The current directory as DOS sees it; outside every drive, the
  // program's own directory stands in for it.
  char cwd_buf[PATH_MAX];
  std::optional<std::string> cwd_dos;
  if (getcwd(cwd_buf, sizeof cwd_buf) != nullptr) cwd_dos = drives.DosDirOf(cwd_buf);
  DosPath root;
  auto cwd = ParseDosPath(cwd_dos ? *cwd_dos : *program_dir, root);

  std::string error;
  std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(STDIN_FILENO, STDOUT_FILENO, &error);
  if (!terminal) {
    std::fprintf(stderr, "%s: cannot use the terminal: %s\n", name, error.c_str());
    return 1;
  }

  static PosixHostFs host_fs;
  static SystemClock clock;
  static DosFiles files(host_fs, drives, *cwd);
  TtyTerminal* tty = terminal.release();  // lives until the process ends
  static Dos dos(files, *tty, clock, *program_dir + *exe_name, [tty](int code, const std::string& text) {
    tty->Restore();
    if (!text.empty()) {
      ssize_t ignored = write(STDOUT_FILENO, text.data(), text.size());
      (void)ignored;
    }
    _exit(code);
  });
  program(dos);
  dos.Exit(0);
}

}  // namespace platform
