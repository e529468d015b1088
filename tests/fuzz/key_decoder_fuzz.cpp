// The decoding of a terminal's bytes into DOS key bytes: any bytes, with
// the escape delay passing anywhere, give few keys, every extended key
// whole, and leave the decoder ready for the next key. The same bytes read
// as a choice of the sequences terminals send, one after the other, give
// exactly the keys those sequences mean.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/key_decoder.h"
#include "fuzz_support.h"

namespace {

using namespace std::string_view_literals;

// What terminals send for keys, and what each means to a DOS program (an
// extended key is 0 and its scan code); the replies and strings a terminal
// sends among the keys mean nothing. A sequence that waits for more (a
// lone Esc) is followed by the escape delay.
struct Sequence {
  std::string_view bytes;
  std::string_view keys;
  bool then_delay = false;
};
constexpr Sequence kSequences[] = {
    {"\x1b[A"sv, "\0H"sv},  // the cursor keys, as xterm sends them in either mode
    {"\x1b[B"sv, "\0P"sv},
    {"\x1b[C"sv, "\0M"sv},
    {"\x1b[D"sv, "\0K"sv},
    {"\x1b[H"sv, "\0G"sv},
    {"\x1b[F"sv, "\0O"sv},
    {"\x1bOA"sv, "\0H"sv},
    {"\x1bOB"sv, "\0P"sv},
    {"\x1bOC"sv, "\0M"sv},
    {"\x1bOD"sv, "\0K"sv},
    {"\x1bOH"sv, "\0G"sv},
    {"\x1bOF"sv, "\0O"sv},
    {"\x1b[1;5A"sv, "\0H"sv},  // with a modifier: the key itself
    {"\x1bO5D"sv, "\0K"sv},
    {"\x1b[1~"sv, "\0G"sv},  // the editing keys of the VT220 and the Linux console
    {"\x1b[2~"sv, "\0R"sv},
    {"\x1b[3~"sv, "\0S"sv},
    {"\x1b[4~"sv, "\0O"sv},
    {"\x1b[5~"sv, "\0I"sv},
    {"\x1b[6~"sv, "\0Q"sv},
    {"\x1b[7~"sv, "\0G"sv},
    {"\x1b[8~"sv, "\0O"sv},
    {"\x1b[3;2~"sv, "\0S"sv},
    {"\x1bOP"sv, "\0;"sv},  // F1 to F12
    {"\x1bOQ"sv, "\0<"sv},
    {"\x1bOR"sv, "\0="sv},
    {"\x1bOS"sv, "\0>"sv},
    {"\x1b[1;2P"sv, "\0;"sv},
    {"\x1b[11~"sv, "\0;"sv},
    {"\x1b[12~"sv, "\0<"sv},
    {"\x1b[13~"sv, "\0="sv},
    {"\x1b[14~"sv, "\0>"sv},
    {"\x1b[15~"sv, "\0?"sv},
    {"\x1b[17~"sv, "\0@"sv},
    {"\x1b[18~"sv, "\0A"sv},
    {"\x1b[19~"sv, "\0B"sv},
    {"\x1b[20~"sv, "\0C"sv},
    {"\x1b[21~"sv, "\0D"sv},
    {"\x1b[23~"sv, "\0\x85"sv},
    {"\x1b[24~"sv, "\0\x86"sv},
    {"\x1b[[A"sv, "\0;"sv},  // the Linux console's F1 to F5
    {"\x1b[[B"sv, "\0<"sv},
    {"\x1b[[C"sv, "\0="sv},
    {"\x1b[[D"sv, "\0>"sv},
    {"\x1b[[E"sv, "\0?"sv},
    {"\x1b[Z"sv, "\0\x0f"sv},  // Shift-Tab
    {"\r"sv, "\r"sv},
    {"\t"sv, "\t"sv},
    {"\x7f"sv, "\b"sv},  // Backspace
    {"\b"sv, "\b"sv},
    {"\x1b"sv, "\x1b"sv, true},  // Esc, alone
    {"\x1b["sv, "\x1b["sv, true},
    {"\x1bO"sv, "\x1bO"sv, true},
    {"\x1bq"sv, "\x1bq"sv},           // Alt-q
    {"\xc3\xa9"sv, "\x82"sv},         // characters typed in UTF-8, as code page 437
    {"\xe2\x96\x91"sv, "\xb0"sv},     // a box-drawing shade
    {"\xe2\x98\xba"sv, "\x01"sv},     // the smiley of 1
    {"\xe2\x82\xac"sv, ""sv},         // the euro sign: none in 437
    {"\xf0\x9f\x98\x80"sv, ""sv},     // nor a face outside the basic plane
    {"\x1b[?1;2c"sv, ""sv},           // replies: the device's attributes
    {"\x1b[>41;330;0c"sv, ""sv},      // ... and its secondary attributes
    {"\x1b[200~"sv, ""sv},            // a bracketed paste's start
    {"\x1b]0;title\x07"sv, ""sv},     // strings: an OSC ended by BEL
    {"\x1b]52;c;abc\x1b\\"sv, ""sv},  // ... or by ESC \\ (ST)
    {"\x1bP+q544e\x1b\\"sv, ""sv},    // a DCS
    {"\x1b_x\x1b\\"sv, ""sv},         // an APC
};

// The keys the decoder has now: at most `most` of them, and every 0 (an
// extended key) is followed by its scan code.
std::string TakeKeys(platform::KeyDecoder& d, size_t most) {
  std::string keys;
  while (d.HasKey()) keys += static_cast<char>(d.PopKey());
  FUZZ_CHECK(keys.size() <= most);
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in = fuzz::Bytes(data, size);
  // The escape delay passes after every `period`-th byte (never for 0).
  const uint8_t period = fuzz::TakeByte(in);
  platform::KeyDecoder d;
  std::string keys;
  for (size_t i = 0; i < in.size(); ++i) {
    d.Feed(static_cast<uint8_t>(in[i]));
    keys += TakeKeys(d, 2);
    if (period != 0 && (i + 1) % period == 0) {
      d.Timeout();
      FUZZ_CHECK(!d.Waiting());
      keys += TakeKeys(d, 2);
    }
  }
  d.Timeout();
  FUZZ_CHECK(!d.Waiting());
  keys += TakeKeys(d, 2);
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == '\0') {
      FUZZ_CHECK(i + 1 < keys.size() && keys[i + 1] != '\0');
      ++i;
    }
  }
  // The same bytes as a choice of sequences: a printable byte is itself,
  // any other picks a sequence of the table; fed one after the other (the
  // escape delay passing after those that wait for it, and wherever the
  // first byte says), they give the keys they mean, and nothing else.
  {
    platform::KeyDecoder chosen;
    std::string want, got;
    for (size_t i = 0; i < in.size(); ++i) {
      const uint8_t b = static_cast<uint8_t>(in[i]);
      const Sequence one =
          b >= 0x20 && b < 0x7f ? Sequence{in.substr(i, 1), in.substr(i, 1)} : kSequences[b % std::size(kSequences)];
      for (const char c : one.bytes) chosen.Feed(static_cast<uint8_t>(c));
      if (one.then_delay || (period != 0 && (i + 1) % period == 0)) chosen.Timeout();
      want += one.keys;
      got += TakeKeys(chosen, SIZE_MAX);
    }
    FUZZ_CHECK(!chosen.Waiting());
    FUZZ_CHECK(got == want);
  }
  // Whatever came before, a letter typed after the delay is that letter.
  d.Feed('a');
  FUZZ_CHECK(TakeKeys(d, 1) == "a");
  d.Feed(0x1B);
  d.Clear();
  FUZZ_CHECK(!d.HasKey() && !d.Waiting());
  return 0;
}
