// The words printed beside the screen, as lines of at most 80 columns.
#include "dos/printed_lines.h"

#include <locale.h>
#include <utf8proc.h>
#include <wchar.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "dos/cp437.h"
#include "dos/utf8.h"
#include "escaped_category.h"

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

namespace {

using platform::Columns;
using platform::CountedAs;
using platform::FitLineList;
using platform::FitLines;
using platform::Printable;

std::string Utf8Of(char32_t ch) {
  std::string out;
  platform::AppendUtf8(ch, out);
  return out;
}

std::string Escapes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += std::string("\\x") + kHex[b >> 4] + kHex[b & 15];
  }
  return out;
}

// Every code point against the library's data: one of the categories of
// controls, format characters, separators of lines and paragraphs, private
// use or nothing assigned is printed as the forms of its bytes; any other
// is printed as it is and takes the library's width.
TEST(MessagesTest, EveryCharacterIsPrintedAsItsCategoryAndWidthSay) {
  std::string wrong;
  size_t escaped = 0;
  for (char32_t ch = 0; ch <= 0x10FFFF; ++ch) {
    if (ch >= 0xD800 && ch <= 0xDFFF) continue;  // no UTF-8 has them
    const std::string bytes = Utf8Of(ch);
    const auto cp = static_cast<utf8proc_int32_t>(ch);
    const bool escape = EscapedByCategory(cp);
    escaped += escape;
    const std::string printed = Printable(bytes);
    const bool right = escape ? printed == Escapes(bytes)
                              : printed == bytes && Columns(bytes) == static_cast<size_t>(utf8proc_charwidth(cp));
    if (!right && wrong.size() < 400) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X ", static_cast<unsigned>(ch));
      wrong += code + printed + " " + std::to_string(Columns(bytes)) + "\n";
    }
  }
  EXPECT_EQ(wrong, "");
  // Private use and the unassigned planes alone are more than 900000.
  EXPECT_GT(escaped, 900000u);
}

// Characters a table of the kit's own once missed: format characters that
// reached the terminal raw, and characters the C library and tmux show two
// columns wide that were counted one.
TEST(MessagesTest, FormatCharactersAreEscapedAndWideOnesCountTwo) {
  const struct {
    char32_t first, last;
    bool escaped;  // else printed as it is, two columns wide
  } cases[] = {
      {0xE0001, 0xE0001, true},   // language tag
      {0xE0020, 0xE007F, true},   // the tag characters ("\U000E0041" is a tag "A")
      {0x1D173, 0x1D17A, true},   // musical symbols: beam and tie, slur and phrase
      {0x13430, 0x13438, true},   // Egyptian hieroglyph format controls
      {0x1BCA0, 0x1BCA3, true},   // shorthand format controls
      {0x00AD, 0x00AD, true},     // soft hyphen
      {0x2028, 0x2029, true},     // line and paragraph separators
      {0xE000, 0xE000, true},     // private use
      {0x0378, 0x0378, true},     // nothing assigned
      {0x1F7F0, 0x1F7F0, false},  // heavy equals sign
      {0x16FF0, 0x16FF1, false},  // Vietnamese reading marks
      {0x18D00, 0x18D08, false},  // Tangut supplement
      {0x1AFF0, 0x1AFF3, false},  // Katakana minnan tone marks
      {0x1AFF5, 0x1AFFB, false}, {0x1AFFD, 0x1AFFE, false},
  };
  for (const auto& c : cases) {
    for (char32_t ch = c.first; ch <= c.last; ++ch) {
      const std::string bytes = Utf8Of(ch);
      SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(ch));
      if (c.escaped) {
        EXPECT_EQ(Printable("a" + bytes + "b"), "a" + Escapes(bytes) + "b");
      } else {
        EXPECT_EQ(Printable(bytes), bytes);
        EXPECT_EQ(Columns(bytes), 2u);
      }
    }
  }
}

// The columns of a printed line as the C library counts them (wcwidth in
// a UTF-8 locale), which is how the terminal lays them out.
size_t LibcColumns(const std::string& line) {
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  EXPECT_NE(utf8, locale_t(0));
  if (utf8 == locale_t(0)) return SIZE_MAX;
  const locale_t before = uselocale(utf8);
  size_t columns = 0;
  for (size_t pos = 0; pos < line.size();) {
    const int32_t ch = platform::NextUtf8(line, pos);
    const int w = ch < 0 ? 1 : wcwidth(static_cast<wchar_t>(ch));
    EXPECT_GE(w, 0) << "U+" << std::hex << ch << " in " << line;
    columns += static_cast<size_t>(std::max(w, 0));
  }
  uselocale(before);
  freelocale(utf8);
  return columns;
}

// A report's line of a host path that holds such characters: every line
// fits 80 columns as the terminal shows it, and none of the format
// characters stands in it raw.
TEST(MessagesTest, AHostPathOfWideCharactersFits80ColumnsAsTheCLibraryCounts) {
  std::string path = "C: /srv/bbs/";
  for (char32_t ch = 0x18D00; ch <= 0x18D08; ++ch) path += Utf8Of(ch);
  for (char32_t ch = 0x1AFF0; ch <= 0x1AFF3; ++ch) path += Utf8Of(ch);
  path += Utf8Of(0x1F7F0) + Utf8Of(0x16FF0) + Utf8Of(0x16FF1);
  for (char32_t ch = 0x18D00; ch <= 0x18D08; ++ch) path += Utf8Of(ch);
  path += "/LORD" + Utf8Of(0xE0001) + Utf8Of(0xE0041) + Utf8Of(0x1D173) + Utf8Of(0x13430) + Utf8Of(0x1BCA0);
  const std::string text = path + " (DOS_DRIVE_C)";
  const std::string fitted = FitLines(text);
  for (size_t start = 0; start < fitted.size();) {
    const size_t end = fitted.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(LibcColumns(fitted.substr(start, end - start)), 80u) << fitted;
    start = end + 1;
  }
  std::string joined = fitted;
  std::erase(joined, '\n');
  EXPECT_NE(joined.find("/LORD\\xf3\\xa0\\x80\\x81\\xf3\\xa0\\x81\\x81\\xf0\\x9d\\x85\\xb3"), std::string::npos)
      << fitted;
}

// The terminal gives a combining mark no column, and a line is never cut
// before one; the emulated screen gives every character a cell of its own,
// a wide one too.
TEST(MessagesTest, LinesAreMeasuredAsTheTerminalOrTheScreenShowsThem) {
  const std::string e = "e\xcc\x81";  // e and a combining acute accent
  const std::string day = "\xe6\x97\xa5";
  const struct {
    std::string text;
    size_t width;
    CountedAs counted;
    std::string fitted;
  } cases[] = {
      {e + e + e, 2, CountedAs::kTerminal, e + e + "\n" + e + "\n"},
      {e + e + e, 2, CountedAs::kScreen, e + "\n" + e + "\n" + e + "\n"},
      {day + day + day, 3, CountedAs::kTerminal, day + "\n" + day + "\n" + day + "\n"},
      {day + day + day, 3, CountedAs::kScreen, day + day + day + "\n"},
      {day + "\xcc\x81" + day, 1, CountedAs::kTerminal, day + "\xcc\x81\n" + day + "\n"},
      {"ab \x1b", 3, CountedAs::kScreen, "ab\n\x1b\n"},
  };
  for (const auto& c : cases) {
    std::string fitted;
    for (const std::string& line : FitLineList(c.text, c.width, c.counted)) fitted += line + "\n";
    EXPECT_EQ(fitted, c.fitted) << c.text << " in " << c.width;
  }
  EXPECT_EQ(Columns(e + day), 3u);
}

}  // namespace
