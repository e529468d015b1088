// The real terminal on a pseudo-terminal: while the "too small" notice
// hides the screen no key reaches the program, Ctrl-C still does, and a
// terminal that goes away says so instead of giving a key.
#include "platform/tty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace {

using platform::Terminal;
using platform::TextScreen;
using platform::TtyTerminal;

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    setenv("TERM", "xterm-256color", 1);
  }
  void TearDown() override {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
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
  int master_ = -1;
  int slave_ = -1;
};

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

}  // namespace
