// The terminal's own strings, read from terminfo, as the programs send
// them: the padding a description asks for ("$<5>" after a cursor move on
// a VT100) is never written to the screen as text, and a terminal with
// flow control gets no pad characters either.
#include "host/terminfo_caps.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "dos/screen_writer.h"
#include "machine.h"
#include "pty.h"
#include "seams/text_screen.h"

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
  const testing_support::SavedEnv term("TERM");
  // A terminal of its own, with a line speed as terminals have: pad
  // characters are counted by it.
  const testing_support::Pty pty;
  ASSERT_TRUE(pty.ok());
  const int fd = pty.slave;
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
}

// A terminal without colours (no colors in its description, or no setaf
// to set one) is sent no colour at all: the texts of other colours than
// white and light grey go in its bold, the others plain.
TEST(TerminfoCapsTest, WithoutColoursOtherColoursAreBold) {
  testing_support::TempTree dir;
  const std::string source = dir.Path("mono.ti");
  {
    std::FILE* f = std::fopen(source.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Eight colours, but set only by setf, which is no ANSI colour.
    std::fputs(
        "kit-eight-by-setf|eight colours without setaf,\n\tcolors#8, pairs#64,\n"
        "\tbold=\\E[1m, sgr0=\\E[m, clear=\\E[H\\E[J, cup=\\E[%i%p1%d;%p2%dH,\n"
        "\tsetf=\\E[5%p1%dm, setb=\\E[6%p1%dm,\n",
        f);
    std::fclose(f);
  }
  const bool compiled = std::system(("tic -x -o '" + dir.root() + "' '" + source + "' 2>/dev/null").c_str()) == 0;
  const testing_support::Pty pty;
  ASSERT_TRUE(pty.ok());
  const int fd = pty.slave;
  const testing_support::SavedEnv term("TERM"), terminfo("TERMINFO");
  setenv("TERMINFO", dir.root().c_str(), 1);
  for (const char* name : {"vt100", "kit-eight-by-setf"}) {
    SCOPED_TRACE(name);
    if (!compiled && std::string(name) == "kit-eight-by-setf") continue;  // no tic to compile it with
    setenv("TERM", name, 1);
    const platform::TerminalCaps caps = TerminfoCaps(fd);
    EXPECT_LT(caps.colours, 8);
    ScreenWriter w(caps);
    TextScreen s;
    (void)w.Update(s);
    Put(s, 10, 3, 0x1A, "-=-=-=-= Installing");
    Put(s, 15, 5, 0x1F, "Use");
    const std::string sent = w.Update(s);
    EXPECT_FALSE(std::regex_search(sent, std::regex("\x1b\\[[0-9;]*[3-6][0-9]m"))) << "a colour sent";
    EXPECT_NE(sent.find(caps.bold + "-=-=-=-= Installing"), std::string::npos) << "light green not in bold";
    EXPECT_NE(sent.find(caps.sgr0 + "Use"), std::string::npos) << "white not plain";
  }
}

}  // namespace
