#include "dos/cp437.h"

#include <array>
#include <string_view>

#include "dos/utf8.h"

namespace platform {
namespace {

// The upper half of code page 437, 0x80 to 0xFF, as Unicode: the IBM PC's
// fixed character set (accented letters, box drawing, Greek, mathematics).
// Kept here rather than asked of a converter module, which would have to be
// found and loaded at every start.
constexpr std::u16string_view kUpperHalf =
    u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"        // 80 to 9F
    u"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"        // A0 to BF
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"        // C0 to DF
    u"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";  // E0 to FF

// The screen glyphs of the control codes, which a terminal cannot show as
// the characters they are.
constexpr char16_t kControlGlyphs[32] = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                         0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                         0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                         0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// The character of a byte in text (names, files): 127 is DEL itself.
char32_t TextChar(uint8_t b) { return b < 0x80 ? b : kUpperHalf[b - 0x80]; }

// The byte of a character in text, or -1.
int TextByte(char32_t ch) {
  if (ch < 0x80) return static_cast<int>(ch);
  for (int i = 0; i < 128; ++i) {
    if (kUpperHalf[i] == ch) return 0x80 + i;
  }
  return -1;
}

}  // namespace

char32_t Cp437Glyph(uint8_t byte) {
  if (byte < 32) return kControlGlyphs[byte];
  if (byte == 127) return 0x2302;  // house
  if (byte == 255) return U' ';    // the non-breaking space shows as a blank
  return TextChar(byte);
}

std::optional<uint8_t> Cp437FromUnicode(char32_t ch) {
  if (ch == 0x00A0) return 255;
  for (int b = 1; b < 255; ++b) {
    if (Cp437Glyph(static_cast<uint8_t>(b)) == ch) return static_cast<uint8_t>(b);
  }
  return std::nullopt;
}

std::optional<std::string> Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (b < 32) return std::nullopt;
    AppendUtf8(TextChar(b), out);
  }
  return out;
}

std::optional<std::string> Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    const int32_t ch = NextUtf8(utf8, pos);
    const int b = ch < 0 ? -1 : TextByte(static_cast<char32_t>(ch));
    if (b < 32) return std::nullopt;
    out += static_cast<char>(b);
  }
  return out;
}

std::string Utf8ToCp437Shown(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    const int32_t ch = NextUtf8(utf8, pos);
    const int b = ch < 0 ? -1 : TextByte(static_cast<char32_t>(ch));
    out += b < 32 ? '?' : static_cast<char>(b);
  }
  return out;
}

// A control code keeps its byte, which the printed form shows as "\xHH".
std::string Shown(const std::string& cp437) {
  std::string out;
  for (const char c : cp437) out += static_cast<uint8_t>(c) < 0x20 ? std::string(1, c) : *Cp437ToUtf8({&c, 1});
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
