// Code page 437 and UTF-8, both ways, and the glyphs of the screen: any
// bytes, taken as either, convert in bounds, as the C library's converter
// (iconv) converts them, and come back as they were.
#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "dos/cp437.h"
#include "dos/utf8.h"
#include "fuzz_support.h"

using namespace platform;

namespace {

// The C library's converter, the reference: `in` converted, or nullopt
// where it refuses it (a byte or character with no form in the other, a
// malformed or cut-off UTF-8 character).
class HostConverter {
 public:
  HostConverter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    FUZZ_CHECK(cd_ != reinterpret_cast<iconv_t>(-1));
  }
  std::optional<std::string> operator()(std::string_view in) const {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 4 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) return std::nullopt;
    out.resize(out.size() - dst_left);
    return out;
  }

 private:
  iconv_t cd_;
};

// A text of code page 437 holds no control code (below 32): those have no
// meaning in a name.
bool HasControl(std::string_view cp437) {
  for (const char c : cp437) {
    if (static_cast<uint8_t>(c) < 32) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const HostConverter to_utf8("UTF-8", "IBM437"), to_cp437("IBM437", "UTF-8");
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
  // Each step as the converter takes that character, "?" where it has no
  // form of its own in a text.
  for (size_t at = 0, i = 0; at < in.size(); ++i) {
    const size_t n = Utf8CharSize(in, at);
    const auto host = to_cp437(in.substr(at, n));
    FUZZ_CHECK(shown[i] == (host && host->size() == 1 && !HasControl(*host) ? (*host)[0] : '?'));
    at += n;
  }
  const auto host_cp437 = to_cp437(in);
  FUZZ_CHECK(Utf8ToCp437(in) == (host_cp437 && !HasControl(*host_cp437) ? host_cp437 : std::nullopt));
  if (const auto cp437 = Utf8ToCp437(in)) {
    // A text that DOS can name shows without a "?" of its own making, and
    // goes back to the very bytes it came from.
    FUZZ_CHECK(*cp437 == shown);
    const auto back = Cp437ToUtf8(*cp437);
    FUZZ_CHECK(back && *back == in);
  }

  // As code page 437: a name goes to UTF-8 as the converter takes it, and
  // back unchanged.
  FUZZ_CHECK(Cp437ToUtf8(in) == (HasControl(in) ? std::nullopt : to_utf8(in)));
  if (const auto utf8 = Cp437ToUtf8(in)) {
    FUZZ_CHECK(utf8->size() <= 3 * in.size());
    FUZZ_CHECK(Utf8ToCp437(*utf8) == std::optional<std::string>(in));
    FUZZ_CHECK(Utf8ToCp437Shown(*utf8) == in);
  }

  // The glyph of every byte is one character of UTF-8, and the byte it
  // came from (0 and 255 both show as blanks); that of a byte of text is
  // its character as the converter has it.
  for (size_t i = 0; i < in.size() && i < 16; ++i) {
    const uint8_t b = static_cast<uint8_t>(in[i]);
    const char32_t glyph = Cp437Glyph(b);
    std::string utf8;
    AppendUtf8(glyph, utf8);
    FUZZ_CHECK(Utf8CharSize(utf8, 0) == utf8.size());
    FUZZ_CHECK(Utf8ToCp437Shown(utf8).size() == 1);
    if (b != 0 && b != 255) FUZZ_CHECK(Cp437FromUnicode(glyph) == b);
    if (b >= 32 && b != 127 && b != 255) FUZZ_CHECK(to_utf8(in.substr(i, 1)) == utf8);
  }
  return 0;
}
