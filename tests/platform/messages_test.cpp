// The words printed beside the screen, as lines of at most 80 columns.
#include "platform/messages.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using platform::FitLines;

TEST(MessagesTest, LinesBreakAtWordsWithin80Columns) {
  const std::string text = "setup: the program's directory C:\\" + std::string(70, 'x') +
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
// shows ("?") on the screen: lines of such bytes are fitted like any other.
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
  for (const auto& c : cases) EXPECT_EQ(FitLines(c.text, c.width), c.fitted) << c.text;
}

}  // namespace
