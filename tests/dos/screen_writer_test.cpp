// What is sent to the terminal for a screen: a table of screens and the
// bytes they give, the terminal's strings written as readable tokens.
#include "dos/screen_writer.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

using platform::ScreenWriter;
using platform::TerminalCaps;
using platform::TextScreen;

// A terminal whose strings name themselves: "<cup 2,4>" moves to row 2,
// column 4 (from 0), "<fg 15>" is bright white, "<ech 10>" erases ten cells.
TerminalCaps Tokens(int colours, bool erase) {
  TerminalCaps c;
  c.colours = colours;
  c.clear = "<clear>";
  c.sgr0 = "<sgr0>";
  c.bold = "<bold>";
  c.civis = "<civis>";
  c.cnorm = "<cnorm>";
  c.rmam = "<rmam>";
  c.smam = "<smam>";
  c.cup = "cup";
  c.cuf = "cuf";
  c.setaf = "fg";
  c.setab = "bg";
  c.ech = erase ? "ech" : "";
  c.expand = [](const std::string& cap, int a, int b) {
    return "<" + cap + " " + std::to_string(a) + (cap == "cup" ? "," + std::to_string(b) : "") + ">";
  };
  return c;
}

// A blank screen with the cursor hidden, as the programs start.
TextScreen Blank() {
  TextScreen s;
  s.SetCursorShape(0x26, 7);
  return s;
}

void Put(TextScreen& s, int x, int y, int attr, const std::string& text) {
  s.SetTextColor(attr & 0x0F);
  s.SetBackground(attr >> 4);
  s.GotoXY(x, y);
  s.Write(text);
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ScreenWriterTest, BytesForEachChange) {
  struct Case {
    const char* what;
    int colours;
    bool erase;
    std::function<void(TextScreen&)> change;  // made to the blank screen after it is shown
    std::string bytes;
  } cases[] = {
      {"nothing changed", 16, true, [](TextScreen&) {}, ""},
      {"two cells in bright white on blue", 16, true, [](TextScreen& s) { Put(s, 5, 3, 0x1F, "Hi"); },
       "<cup 2,4><fg 15><bg 4>Hi"},
      {"bright as bold on 8 colours, and back", 8, true,
       [](TextScreen& s) {
         Put(s, 5, 3, 0x1F, "Hi");
         Put(s, 10, 3, 0x17, "x");
       },
       "<cup 2,4><bold><fg 7><bg 4>Hi<cuf 3><sgr0><fg 7><bg 4>x"},
      {"no colours at all", 0, true, [](TextScreen& s) { Put(s, 5, 3, 0x1F, "Hi"); }, "<cup 2,4>Hi"},
      // Without colours, what is neither white nor light grey stands out
      // in bold (the menu's light green title, 'G' and marker); white and
      // grey are plain, and a background alone shows nothing.
      {"no colours: other colours in bold, white and grey plain", 0, true,
       [](TextScreen& s) {
         Put(s, 5, 3, 0x1A, "Hi");
         Put(s, 7, 3, 0x1F, "x");
         Put(s, 9, 3, 0x07, "y");
         Put(s, 11, 3, 0x04, "z");
         Put(s, 12, 3, 0x4F, " ");
       },
       "<cup 2,4><bold>Hi<sgr0>x y <bold>z"},
      {"no colours: a change of colour that keeps the look sends nothing", 0, true,
       [](TextScreen& s) {
         Put(s, 1, 1, 0x70, " ");
         Put(s, 1, 2, 0x07, "a");
         Put(s, 1, 2, 0x1F, "a");
       },
       "<cup 1,0>a"},
      {"an unchanged blank written again is shorter than a move", 16, true,
       [](TextScreen& s) {
         Put(s, 1, 5, 0x07, "ab");
         Put(s, 4, 5, 0x07, "cd");
       },
       "<cup 4,0><fg 7>ab cd"},
      {"eight blanks or more are erased, fewer written", 16, true,
       [](TextScreen& s) {
         Put(s, 1, 7, 0x17, std::string(10, ' '));
         Put(s, 20, 7, 0x17, "   ");
       },
       "<cup 6,0><bg 4><ech 10><cuf 19>   "},
      {"without an erase that keeps the colour, blanks are written", 16, false,
       [](TextScreen& s) { Put(s, 1, 7, 0x17, std::string(10, ' ')); }, "<cup 6,0><bg 4>" + std::string(10, ' ')},
      {"after the last column the cursor is the terminal's", 16, true,
       [](TextScreen& s) {
         Put(s, 80, 2, 0x07, "Z");
         Put(s, 1, 3, 0x07, "Y");
       },
       "<cup 1,79><fg 7>Z\r\nY"},
      {"code page 437 in UTF-8", 16, true, [](TextScreen& s) { Put(s, 2, 2, 0x07, "\xC9\xCD"); },
       "<cup 1,1><fg 7>\xE2\x95\x94\xE2\x95\x90"},
      {"the cursor shown where the program left it", 16, true,
       [](TextScreen& s) {
         s.SetCursorShape(6, 7);
         s.GotoXY(3, 4);
       },
       "<cup 3,2><cnorm>"},
  };
  for (const auto& c : cases) {
    ScreenWriter writer(Tokens(c.colours, c.erase));
    EXPECT_EQ(writer.Start(), "<rmam>");
    TextScreen screen = Blank();
    const std::string first = writer.Update(screen);
    // The first picture: all cleared, then each row erased in one go (or
    // written blank by blank), the cursor hidden.
    const std::string bg = c.colours >= 8 ? "<bg 0>" : "";
    const std::string row = c.erase ? "<ech 80>" : std::string(80, ' ');
    EXPECT_EQ(first, "<sgr0><clear>" + bg + row + Repeat("\r\n" + row, 24) + "<civis>") << c.what;
    c.change(screen);
    EXPECT_EQ(writer.Update(screen), c.bytes) << c.what;
    EXPECT_EQ(writer.Update(screen), "") << c.what << ": a second time";
  }
}

TEST(ScreenWriterTest, TheNoticeAndTheWayBack) {
  ScreenWriter writer(Tokens(16, true));
  TextScreen screen = Blank();
  (void)writer.Update(screen);
  screen.GotoXY(4, 6);
  (void)writer.Update(screen);
  EXPECT_EQ(writer.Restore(), "<cup 5,3><sgr0><cnorm><smam>");  // the cursor where the program left it

  EXPECT_EQ(writer.TooSmall(60, 20),
            "<sgr0><clear>This program needs a terminal of at least 80 x 25.<cup 1,0>This one is 60 x 20: make it "
            "larger.");
  EXPECT_EQ(writer.Restore(), "\r\n<sgr0><cnorm><smam>");  // below the notice, in column 1 of a row of its own
  EXPECT_TRUE(writer.Update(screen).starts_with("<sgr0><clear><bg 0><ech 80>"));  // all drawn again

  writer.Invalidate();  // a resize
  EXPECT_TRUE(writer.Update(screen).starts_with("<sgr0><clear>"));
}

}  // namespace
