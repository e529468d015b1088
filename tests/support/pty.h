// What the tests of the real terminal stand on: a pseudo-terminal of their
// own, and environment variables (TERM, TERMINFO) given back as they were.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace testing_support {

/// A pseudo-terminal pair: `master` is the side a terminal emulator holds,
/// `slave` the terminal the program writes to. Both are closed at the end.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  /// Whether both sides are open.
  bool ok() const { return slave >= 0; }

  int master = -1;
  int slave = -1;
};

/// Keeps the value of one environment variable and puts it back (or
/// removes the variable, when it had none) at the end.
class SavedEnv {
 public:
  explicit SavedEnv(const char* name) : name_(name) {
    if (const char* value = getenv(name)) value_ = value;
  }
  ~SavedEnv() {
    if (value_) {
      setenv(name_, value_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  SavedEnv(const SavedEnv&) = delete;
  SavedEnv& operator=(const SavedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> value_;
};

}  // namespace testing_support
