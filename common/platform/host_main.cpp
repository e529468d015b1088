/*
 * Checks in turn that there is a terminal, a usable start place and an opened screen; a failure at
 * any step prints one wrapped message to stderr and returns 1. Only then are the file services and
 * Dos built on top of each other and the program run, with the exit callback as the way out.
 */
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
  // readlink adds no terminating NUL, so the string is built from the count; a failure gives an
  // empty string.
  ssize_t n = readlink(path, buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace

int RunOnHost(const char* name, size_t room, const std::function<void(Dos&)>& program) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs(FitLines(std::string(name) + ": needs a terminal of at least 80 x 25 for its screen and keyboard; "
                                            "run it in a terminal window.").c_str(),
               stderr);
    return 1;
  }

  DriveMap drives = DriveMap::FromEnvironment([](const char* var) { return std::getenv(var); });
  char cwd_buf[PATH_MAX];
  std::optional<std::string> host_cwd;
  // When getcwd fails, host_cwd stays empty and FindStartPlace has to deal with that.
  if (getcwd(cwd_buf, sizeof cwd_buf) != nullptr) host_cwd = cwd_buf;
  auto place = FindStartPlace(name, drives, ReadLink("/proc/self/exe"), host_cwd, room);
  if (const std::string* message = std::get_if<std::string>(&place)) {
    std::fputs(FitLines(*message).c_str(), stderr);
    return 1;
  }
  const StartPlace& start = std::get<StartPlace>(place);

  std::string error;
  std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(STDIN_FILENO, STDOUT_FILENO, &error);
  if (!terminal) {
    std::fputs(FitLines(std::string(name) + ": cannot use the terminal: " + error).c_str(), stderr);
    return 1;
  }

  static PosixHostFs host_fs;
  static SystemClock clock;
  static DosFiles files(host_fs, drives, start.cwd);
  TtyTerminal* tty = terminal.release();  // lives until the process ends
  static Dos dos(files, *tty, clock, start.program_path, [tty](int code, const std::string& text) {
    // The terminal is restored first, so that the closing text is written to it in its restored
    // state.
    tty->Restore();
    if (!text.empty()) {
      ssize_t ignored = write(STDOUT_FILENO, text.data(), text.size());
      (void)ignored;
    }
    // _exit runs no destructors and flushes no stdio buffers, which is why the text above goes out
    // through write.
    _exit(code);
  });
  program(dos);
  // Reached when the program returns without ending the process itself: that counts as exit code
  // 0.
  dos.Exit(0);
}

}  // namespace platform
