// The terminal's own strings, read from terminfo, as the programs send
// them: the padding a description asks for ("$<5>" after a cursor move on
// a VT100) is never written to the screen as text, and a terminal with
// flow control gets no pad characters either.
#include "platform/terminfo_caps.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/screen_writer.h"
#include "platform/text_screen.h"

namespace {

using platform::ScreenWriter;
using platform::TerminfoCaps;
using platform::TextScreen;

void Put(TextScreen& s, int x, int y, int attr, const std::string& text) {
  s.SetTextColor(attr & 0x0F);
  s.SetBackground(attr >> 4);
  s.GotoXY(x, y);
  s.Write(text);
}

// Everything a session sends: the start, a coloured screen drawn whole,
// changes that take moves of every kind, the too-small notice, the screen
// again and the giving back.
std::string Session(ScreenWriter& w) {
  TextScreen s;
  Put(s, 1, 1, 0x1F, std::string(80, '\xCD'));
  Put(s, 10, 7, 0x1E, "> (1)  Setup Options");
  Put(s, 10, 8, 0x17, "  (2)  Install");
  Put(s, 1, 25, 0x4F, "bottom row");
  std::string sent = w.Start() + w.Update(s);
  Put(s, 10, 7, 0x17, " ");
  Put(s, 10, 8, 0x1E, ">");
  Put(s, 30, 8, 0x0A, "<-Recomended");
  Put(s, 70, 8, 0x0A, "x");
  s.SetCursorShape(0x26, 7);
  sent += w.Update(s);
  sent += w.TooSmall(60, 20);
  sent += w.Update(s);
  return sent + w.Restore();
}

TEST(TerminfoCapsTest, PaddingIsNeverSentAsText) {
  struct Case {
    const char* term;
    std::string clear;  // its clear, without the padding
  } cases[] = {
      {"vt100", "\x1b[H\x1b[J"},  // padding after clear, cup, bold, sgr0
      {"vt102", "\x1b[H\x1b[J"}, {"vt220", "\x1b[H\x1b[J"},
      {"linux", "\x1b[H\x1b[J"}, {"xterm-256color", "\x1b[H\x1b[2J"},
  };
  const char* term = getenv("TERM");
  const std::optional<std::string> saved = term ? std::optional<std::string>(term) : std::nullopt;
  // A terminal of its own, with a line speed as terminals have: pad
  // characters are counted by it.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int fd = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    setenv("TERM", c.term, 1);
    ScreenWriter w(TerminfoCaps(fd));
    const std::string sent = Session(w);
    EXPECT_EQ(sent.find("$<"), std::string::npos);
    EXPECT_EQ(sent.find('\0'), std::string::npos) << "pad characters for a terminal with flow control";
    EXPECT_NE(sent.find(c.clear), std::string::npos) << "the screen cleared";
    EXPECT_NE(sent.find("Setup Options"), std::string::npos);
  }
  close(fd);
  close(master);
  if (saved) {
    setenv("TERM", saved->c_str(), 1);
  } else {
    unsetenv("TERM");
  }
}

}  // namespace
