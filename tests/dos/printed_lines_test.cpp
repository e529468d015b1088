// The words printed beside the screen, as lines of at most 80 columns.
#include "dos/printed_lines.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using platform::FitLines;

TEST(MessagesTest, LinesBreakAtWordsWithin80Columns) {
  const std::string text = "setup: the program's directory C:\\" + std::string(70, 'k') +
                           "\\ is 74 characters long as DOS names it; its game files need it to be at most 60.";
  const std::string fitted = FitLines(text);
  size_t start = 0;
  std::string joined;
  while (start < fitted.size()) {
    size_t end = fitted.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - start, 80u) << fitted;
    joined += (joined.empty() ? "" : " ") + fitted.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_EQ(joined, text);
  EXPECT_EQ(FitLines("short"), "short\n");
}

// A host path longer than a line is cut across lines; a character of
// several bytes is one column and is never cut.
TEST(MessagesTest, AWordLongerThanALineIsCutAtACharacter) {
  const struct {
    std::string text;
    size_t width;
    std::string fitted;
  } cases[] = {
      {"a /" + std::string(12, 'x'), 10, "a\n/xxxxxxxxx\nxxx\n"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9", 6, "\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9\n"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3, "\xC3\xA9\xC3\xA9\xC3\xA9\n\xC3\xA9\n"},
      {"abc " + std::string(10, 'y'), 10, "abc\nyyyyyyyyyy\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(FitLines(c.text, c.width), c.fitted) << c.text;
}

// A byte that begins no UTF-8 character takes a column of its own, as it
// shows ("?") on the screen: the screen's notes of such bytes are fitted
// like any other.
TEST(MessagesTest, BytesThatAreNoUtf8TakeAColumnEach) {
  const struct {
    std::string text;
    size_t width;
    std::string fitted;
  } cases[] = {
      {"\xE9\xE9\xE9\xE9", 3, "\xE9\xE9\xE9\n\xE9\n"},
      {"\x80\x80\x80 \x80", 3, "\x80\x80\x80\n\x80\n"},
      {"\xC3\xA9\x80\x80", 2, "\xC3\xA9\x80\n\x80\n"},
      {"ab\xE2\x82 c", 4, "ab\xE2\x82\nc\n"},
  };
  for (const auto& c : cases) {
    std::string fitted;
    for (const std::string& line : platform::FitLineList(c.text, c.width)) fitted += line + "\n";
    EXPECT_EQ(fitted, c.fitted) << c.text;
  }
}

}  // namespace

namespace {

using platform::Columns;
using platform::Printable;

// Whatever bytes come from outside, what is printed holds no byte a
// terminal acts on, and every "\x" in it begins the form of one byte.
TEST(MessagesTest, BytesFromOutsideArePrintedInOneVisibleForm) {
  const struct {
    std::string bytes;
    std::string printed;
  } cases[] = {
      {"C:\\LORD\\ /home/bbs/dosbox", "C:\\LORD\\ /home/bbs/dosbox"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"\x1b]52;c;aGk=\x07\x1b[2J", "\\x1b]52;c;aGk=\\x07\\x1b[2J"},
      {std::string("a\0b\r\n\t\x7f", 7), "a\\x00b\\x0d\\x0a\\x09\\x7f"},
      {"c\xff\xfe\x80\xc3(", "c\\xff\\xfe\\x80\\xc3("},  // no UTF-8: each byte on its own
      {"\xe9t\xc3\xa9", "\\xe9t\xc3\xa9"},               // Latin-1 beside UTF-8
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},  // the C1 control CSI
      {"ab\xe2\x80\xae"
       "cd",
       "ab\\xe2\\x80\\xaecd"},                                       // a right-to-left override
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                           // a surrogate
      {"\xc0\xaf", "\\xc0\\xaf"},                                    // an overlong "/"
      {"C:\\xmas C:\\XMAS \\x1b", "C:\\x5cxmas C:\\XMAS \\x5cx1b"},  // a backslash before "x"
      {"\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80", "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(Printable(c.bytes), c.printed) << c.bytes;
}

TEST(MessagesTest, ColumnsAreThoseATerminalGives) {
  const struct {
    std::string text;
    size_t columns;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"\xc3\xa9t\xc3\xa9", 3},
      {"\xe6\x97\xa5\xe6\x9c\xac", 4},  // two wide characters
      {"\xf0\x9f\x98\x80", 2},          // an emoji
      {"\xe2\x94\x80\xe2\x96\x91", 2},  // box drawing and a shade: narrow
      {"\xff\xfe", 2},                  // stray bytes: one each, as the replacement character shows
  };
  for (const auto& c : cases) EXPECT_EQ(Columns(c.text), c.columns) << c.text;
}

// A printed line stays within its width as the terminal shows it: the
// visible forms are never cut, a wide character counts two, and a host path
// of stray bytes is as wide as it is printed.
TEST(MessagesTest, PrintedLinesFitAsTheTerminalShowsThem) {
  const struct {
    std::string text;
    size_t width;
    std::string fitted;
  } cases[] = {
      {"ab\x1b"
       "cd",
       6, "ab\\x1b\ncd\n"},
      {"\x1b\x1b\x1b", 5, "\\x1b\n\\x1b\n\\x1b\n"},
      {"\x1b", 2, "\\x1b\n"},  // a form wider than the line stands alone
      {"\xe6\x97\xa5\xe6\x9c\xac\xe6\x97\xa5", 5, "\xe6\x97\xa5\xe6\x9c\xac\n\xe6\x97\xa5\n"},
      {"path c\xff\xfe\x80\xc3(", 12, "path\nc\\xff\\xfe\n\\x80\\xc3(\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(FitLines(c.text, c.width), c.fitted) << c.text;
}

}  // namespace
