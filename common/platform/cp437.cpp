#include "platform/cp437.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <unordered_map>

namespace platform {
namespace {

// The screen glyphs of the control codes; iconv maps these bytes to the
// control characters themselves, which a terminal cannot show.
constexpr char32_t kControlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// One iconv conversion of a whole string; nullopt on any unconvertible input.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1) || src_left != 0) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

struct Tables {
  std::array<char32_t, 256> glyph{};
  std::unordered_map<char32_t, uint8_t> byte_of;

  Tables() {
    for (int b = 0; b < 256; ++b) {
      char32_t ch;
      if (b < 32) {
        ch = kControlGlyphs[b];
      } else if (b < 127) {
        ch = static_cast<char32_t>(b);
      } else if (b == 127) {
        ch = 0x2302;  // house
      } else {
        char in = static_cast<char>(b);
        auto utf32 = Convert("UTF-32LE", "IBM437", std::string_view(&in, 1));
        ch = utf32 && utf32->size() == 4
                 ? static_cast<char32_t>(static_cast<uint8_t>((*utf32)[0]) |
                                         static_cast<uint8_t>((*utf32)[1]) << 8 |
                                         static_cast<uint8_t>((*utf32)[2]) << 16 |
                                         static_cast<uint8_t>((*utf32)[3]) << 24)
                 : U'?';
      }
      glyph[b] = ch;
      if (b != 0 && b != 255) byte_of.emplace(ch, static_cast<uint8_t>(b));
    }
    glyph[255] = U' ';  // the non-breaking space shows as a blank
    byte_of[0x00A0] = 255;
  }
};

const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

char32_t Cp437Glyph(uint8_t byte) { return GetTables().glyph[byte]; }

std::optional<uint8_t> Cp437FromUnicode(char32_t ch) {
  const auto& map = GetTables().byte_of;
  auto it = map.find(ch);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> Cp437ToUtf8(std::string_view cp437) {
  for (char c : cp437) {
    if (static_cast<uint8_t>(c) < 32) return std::nullopt;
  }
  return Convert("UTF-8", "IBM437", cp437);
}

std::optional<std::string> Utf8ToCp437(std::string_view utf8) {
  auto out = Convert("IBM437", "UTF-8", utf8);
  if (!out) return std::nullopt;
  for (char c : *out) {
    if (static_cast<uint8_t>(c) < 32) return std::nullopt;
  }
  return out;
}

void AppendUtf8(char32_t ch, std::string& out) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

}  // namespace platform
