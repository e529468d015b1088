// Code page 437 and UTF-8, both ways, and the glyphs of the screen: any
// bytes, taken as either, convert in bounds and come back as they were.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/cp437.h"
#include "dos/utf8.h"
#include "fuzz_support.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in = fuzz::Bytes(data, size);

  // As UTF-8: read in steps that always move on, one shown byte per step.
  size_t steps = 0;
  for (size_t at = 0; at < in.size(); ++steps) {
    const size_t n = Utf8CharSize(in, at);
    FUZZ_CHECK(n >= 1 && n <= 4 && n <= in.size() - at);
    at += n;
  }
  const std::string shown = Utf8ToCp437Shown(in);
  FUZZ_CHECK(shown.size() == steps);
  if (const auto cp437 = Utf8ToCp437(in)) {
    // A text that DOS can name shows without a "?" of its own making, and
    // goes back to the very bytes it came from.
    FUZZ_CHECK(*cp437 == shown);
    const auto back = Cp437ToUtf8(*cp437);
    FUZZ_CHECK(back && *back == in);
  }

  // As code page 437: a name goes to UTF-8 and back unchanged.
  if (const auto utf8 = Cp437ToUtf8(in)) {
    FUZZ_CHECK(utf8->size() <= 3 * in.size());
    FUZZ_CHECK(Utf8ToCp437(*utf8) == std::optional<std::string>(in));
    FUZZ_CHECK(Utf8ToCp437Shown(*utf8) == in);
  }

  // The glyph of every byte is one character of UTF-8, and the byte it
  // came from (0 and 255 both show as blanks).
  for (size_t i = 0; i < in.size() && i < 16; ++i) {
    const uint8_t b = static_cast<uint8_t>(in[i]);
    const char32_t glyph = Cp437Glyph(b);
    std::string utf8;
    AppendUtf8(glyph, utf8);
    FUZZ_CHECK(Utf8CharSize(utf8, 0) == utf8.size());
    FUZZ_CHECK(Utf8ToCp437Shown(utf8).size() == 1);
    if (b != 0 && b != 255) FUZZ_CHECK(Cp437FromUnicode(glyph) == b);
  }
  return 0;
}
