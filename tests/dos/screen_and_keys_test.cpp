// The text screen model, code page 437 and the decoding of terminal keys.
#include <iconv.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/cp437.h"
#include "dos/key_decoder.h"
#include "seams/text_screen.h"

namespace {

using namespace platform;

TEST(TextScreenTest, WritesWrapAfterColumn80AndScrollPastRow25) {
  TextScreen s;
  s.SetTextColor(14);
  s.SetBackground(1);
  s.GotoXY(79, 1);
  s.Write("ab");
  EXPECT_EQ(s.At(79, 1).ch, 'a');
  EXPECT_EQ(s.At(80, 1).ch, 'b');
  EXPECT_EQ(s.At(80, 1).attr, 0x1E);
  EXPECT_EQ(s.x(), 1);
  EXPECT_EQ(s.y(), 2);

  s.GotoXY(1, 25);
  s.Write(std::string(79, 'x'));
  EXPECT_EQ(s.y(), 25);  // column 80 not yet written: no scroll
  s.Write("y");          // the 80th character of row 25 scrolls the screen
  EXPECT_EQ(s.y(), 25);
  EXPECT_EQ(s.x(), 1);
  EXPECT_EQ(s.At(80, 24).ch, 'y');
  EXPECT_EQ(s.At(1, 25).ch, ' ');
  EXPECT_EQ(s.At(1, 25).attr, 0x1E);  // the new row in the current colours
  EXPECT_EQ(s.At(80, 1).ch, ' ');     // row 1 was row 2
}

TEST(TextScreenTest, ControlCharactersMoveTheCursor) {
  TextScreen s;
  s.GotoXY(5, 3);
  s.Write("ab\b\bX\rY\nZ");
  EXPECT_EQ(s.RowText(3).substr(0, 7), "Y   Xb ");
  EXPECT_EQ(s.At(2, 4).ch, 'Z');
  s.GotoXY(81, 1);  // off the screen: ignored
  s.GotoXY(3, 0);
  EXPECT_EQ(s.x(), 3);
  EXPECT_EQ(s.y(), 4);
  s.SetBackground(4);
  s.ClrScr();
  EXPECT_EQ(s.At(80, 25), (Cell{' ', 0x47}));
  EXPECT_EQ(s.x(), 1);
  EXPECT_EQ(s.y(), 1);
  s.SetCursorShape(0x26, 7);
  EXPECT_FALSE(s.cursor_visible());
}

TEST(Cp437Test, KnownPoints) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  } cases[] = {{0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xBA, U'\u2551'}, {0xBC, U'\u255D'}, {0xB0, U'\u2591'},
               {0xB1, U'\u2592'}, {0xB2, U'\u2593'}, {0xB3, U'\u2502'}, {0xC4, U'\u2500'}, {0x82, U'\u00E9'},
               {0x84, U'\u00E4'}, {0x01, U'\u263A'}, {0x7F, U'\u2302'}, {'A', U'A'},       {0x00, U' '}};
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437Glyph(c.byte), c.glyph) << int(c.byte);
    if (c.byte != 0) {
      EXPECT_EQ(Cp437FromUnicode(c.glyph), c.byte) << int(c.byte);
    }
  }
  EXPECT_EQ(Cp437FromUnicode(U'\u20AC'), std::nullopt);  // no euro sign in 437
  EXPECT_EQ(Utf8ToCp437("K\xC3\xB6rv"), "K\x94rv");
  EXPECT_EQ(Cp437ToUtf8("K\x94rv"), "K\xC3\xB6rv");
  EXPECT_EQ(Utf8ToCp437("\xE2\x82\xAC"), std::nullopt);
}

// The code page is the kit's own table; the host's converter is the
// reference for every byte, both ways, and for text it refuses.
TEST(Cp437Test, AgreesWithTheHostsConverterOnEveryByte) {
  auto host = [](const char* to, const char* from, const std::string& in) -> std::optional<std::string> {
    iconv_t cd = iconv_open(to, from);
    std::string out(in.size() * 4 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) return std::nullopt;
    out.resize(out.size() - dst_left);
    return out;
  };
  for (int b = 32; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const auto utf8 = host("UTF-8", "IBM437", one);
    ASSERT_TRUE(utf8) << b;
    EXPECT_EQ(Cp437ToUtf8(one), *utf8) << b;
    EXPECT_EQ(Utf8ToCp437(*utf8), one) << b;
  }
  for (const std::string text :
       {"\xE2\x82\xAC", "\xC3\x28", "\xED\xA0\x80", "\xF0\x9F\x98\x80", "a\x01b", "\xC0\xAF"}) {
    EXPECT_EQ(Utf8ToCp437(text), std::nullopt) << text;
  }
}

// Text that is no valid UTF-8 (a host name in Latin-1, a damaged file) is
// read on: each byte that begins no well-formed character is one "?", and
// the characters around it are kept.
TEST(Cp437Test, BytesThatAreNoUtf8ShowAsOneQuestionMarkEach) {
  const struct {
    std::string utf8;
    std::string shown;
  } cases[] = {
      {"\xFF", "?"},
      {"a\x80"
       "b",
       "a?b"},
      {"\xC3", "?"},                    // a character cut short at the end
      {"\xC3(", "?("},                  // ... or by a byte that continues none
      {"\xE2\x82", "??"},               // two bytes of a three-byte character
      {"\xE2\x82\xAC", "?"},            // a whole character with no form in 437
      {"\xED\xA0\x80", "???"},          // a surrogate
      {"\xC0\xAF", "??"},               // an overlong form
      {"\xF4\x90\x80\x80", "????"},     // past U+10FFFF
      {"K\xC3\xB6rv\xE9", "K\x94rv?"},  // a Latin-1 e-acute after UTF-8
      {"\x01\xE9\" is", "??\" is"},     // control and Latin-1 bytes of a damaged name
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToCp437Shown(c.utf8), c.shown) << c.utf8;
    EXPECT_EQ(Utf8ToCp437(c.utf8), std::nullopt) << c.utf8;
  }
}

std::string Decode(const std::string& bytes, bool timeout = false) {
  KeyDecoder d;
  for (char c : bytes) d.Feed(static_cast<uint8_t>(c));
  if (timeout) d.Timeout();
  std::string out;
  while (d.HasKey()) out += static_cast<char>(d.PopKey());
  return out;
}

TEST(KeyDecoderTest, TerminalSequencesBecomeDosKeyBytes) {
  const std::string x0("\0", 1);
  struct Case {
    std::string in;
    std::string out;
    bool timeout;
  } cases[] = {
      {"a1G", "a1G", false},
      {"\r", "\r", false},
      {"\x7f", "\b", false},  // Backspace
      {"\x1b[A", x0 + "H", false},
      {"\x1bOB", x0 + "P", false},
      {"\x1b[D\x1b[C", x0 + "K" + x0 + "M", false},
      {"\x1b[5~\x1b[6~", x0 + "I" + x0 + "Q", false},
      {"\x1b[H\x1b[F\x1b[1~\x1b[4~", x0 + "G" + x0 + "O" + x0 + "G" + x0 + "O", false},
      {"\x1b[2~\x1b[3~", x0 + "R" + x0 + "S", false},
      {"\x1bOP\x1b[15~\x1b[24~", x0 + ";" + x0 + "?" + x0 + "\x86", false},
      {"\x1b[[A", x0 + ";", false},    // Linux console F1
      {"\x1b[1;5A", x0 + "H", false},  // Ctrl-Up: the arrow
      {"\x1b[200~", "", false},        // nothing a key means: dropped
      {"\x1b", "", false},             // an Esc waits for what follows...
      {"\x1b", "\x1b", true},          // ...and is a lone Esc after the delay
      {"\x1b\x1b[A", "\x1b" + x0 + "H", false},
      {"\x1bq", "\x1bq", false},
      {"\xC3\xA9", "\x82", false},      // é typed in UTF-8
      {"\xE2\x96\x91", "\xB0", false},  // ░
      {"\xE2\x82\xAC", "", false},      // € has no code page 437 byte
      // What the terminal sends that is no key: read to its end, dropped.
      {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28cJoe", "Joe", false},  // its attributes (DA)
      {"\x1b[" + std::string(61, '1') + "mx", "x", false},          // 64 bytes of control sequence
      {"\x1b[" + std::string(500, ';') + "Ax\x1b[A", "x" + x0 + "H", false},
      {"\x1b]11;rgb:0000/0000/0000\x07x", "x", false},        // a colour (OSC), ended by BEL
      {"\x1b]11;rgb:0000/0000/0000\x1b\\x", "x", false},      // ...and by ST
      {"\x1bP1$r0m\x1b\\y", "y", false},                      // a setting (DCS)
      {"\x1bPq\x07#0;2;0;0;0\x1b\\", "", false},              // BEL ends no DCS
      {"\x1bXa\x1b\\\x1b^b\x1b\\\x1b_c\x1b\\z", "z", false},  // SOS, PM, APC
      {"\x1b]0;title\x1b[A", x0 + "H", false},                // a string broken off by a key
      {"\x1b\\", "", false},                                  // a lone string end
      {"\x1bOP\x1bPx\x1b\\", x0 + ";", false},                // SS3 F1, then a DCS
      // The escape delay: an introducer alone was typed; anything begun was not.
      {"\x1b[", "\x1b[", true},
      {"\x1bO", "\x1bO", true},
      {"\x1bP", "\x1bP", true},
      {"\x1b]", "\x1b]", true},
      {"\x1b[1;5", "", true},
      {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28", "", true},
      {"\x1b]11;rgb:0000", "", true},
      {"\x1b]11;rgb:0000\x1b", "", true},
      {"\x1bP1$r", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.in, c.timeout), c.out) << c.in;
}

// Replies come in pieces: a sequence waits across them for its end; the
// escape delay between two pieces ends what had begun, and what comes
// after it is read afresh.
TEST(KeyDecoderTest, SequencesInPieces) {
  const std::string x0("\0", 1);
  struct Case {
    std::vector<std::string> pieces;
    bool pause;  // the escape delay passes after each piece
    std::string out;
  } cases[] = {
      {{"\x1b[?64;1;2;6;9;15;16;", "17;18;21;22;28", "cab"}, false, "ab"},
      {{"\x1b", "[", "A"}, false, x0 + "H"},
      {{"\x1b]11;rgb:0000/", "0000/0000\x1b", "\\k"}, false, "k"},
      {{"\x1bP1$r0m", "\x1b\\y"}, false, "y"},
      {{"\x1b]11;rgb:0000", "\x1b\\k"}, true, "k"},  // its end, late: nothing
      {{"\x1b[1;5", "a"}, true, "a"},
      {{"\x1b]11;rgb", "x"}, true, "x"},
      {{"\x1b", "["}, true, "\x1b["},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    std::string out;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      for (char b : c.pieces[i]) d.Feed(static_cast<uint8_t>(b));
      if (i + 1 < c.pieces.size()) {
        if (c.pause) {
          d.Timeout();
        } else {
          EXPECT_TRUE(d.Waiting()) << c.pieces[i];
        }
      }
      while (d.HasKey()) out += static_cast<char>(d.PopKey());
    }
    EXPECT_EQ(out, c.out) << c.pieces[0];
    EXPECT_FALSE(d.Waiting()) << c.pieces[0];
  }
}

}  // namespace
