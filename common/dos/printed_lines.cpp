#include "dos/printed_lines.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "dos/utf8.h"

namespace platform {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendEscaped(std::string& out, std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
}

// Characters a terminal acts on, or shows as nothing while they change how
// the text around them reads: controls, and Unicode's format characters
// (zero-width spaces and joiners, the marks and overrides of direction,
// the line and paragraph separators, the byte order mark).
bool Invisible(int32_t ch) {
  return ch < 0x20 || (ch >= 0x7F && ch < 0xA0) || ch == 0xAD || ch == 0x61C || ch == 0x180E ||
         (ch >= 0x200B && ch <= 0x200F) || (ch >= 0x2028 && ch <= 0x202E) || (ch >= 0x2060 && ch <= 0x206F) ||
         ch == 0xFEFF || (ch >= 0xFFF9 && ch <= 0xFFFB);
}

// The East Asian wide and full-width characters and the emoji, which a
// terminal shows in two columns. The ranges are generous at their edges:
// a line counted too wide is only shorter than it might be.
bool Wide(int32_t ch) {
  static constexpr int32_t kRanges[][2] = {
      {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23F3},   {0x25FD, 0x25FE},
      {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
      {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
      {0x26EA, 0x26EA},   {0x26F2, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
      {0x274C, 0x274E},   {0x2753, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
      {0x2B1B, 0x2B1C},   {0x2B50, 0x2B55},   {0x2E80, 0x303E},   {0x3041, 0xA4CF},   {0xA960, 0xA97F},
      {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
      {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004},
      {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F2FF}, {0x1F300, 0x1F64F},
      {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x3FFFD},
  };
  for (const auto& r : kRanges) {
    if (ch >= r[0] && ch <= r[1]) return true;
  }
  return false;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The bytes and columns of the unit of `text` at `pos`: a "\xHH" form, a
// character, or a stray byte.
std::pair<size_t, size_t> UnitAt(std::string_view text, size_t pos) {
  if (text[pos] == '\\' && pos + 3 < text.size() && text[pos + 1] == 'x' && IsHex(text[pos + 2]) &&
      IsHex(text[pos + 3])) {
    return {4, 4};
  }
  size_t next = pos;
  const int32_t ch = NextUtf8(text, next);
  return {next - pos, ch >= 0 && Wide(ch) ? 2 : 1};
}

// The bytes of the longest start of `word` that fits `width` columns; at
// least one unit, so that cutting always moves on.
size_t BytesWithin(std::string_view word, size_t width) {
  size_t at = 0;
  size_t columns = 0;
  while (at < word.size()) {
    const auto [bytes, cols] = UnitAt(word, at);
    if (at > 0 && columns + cols > width) break;
    at += bytes;
    columns += cols;
  }
  return at;
}

}  // namespace

std::string Printable(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t pos = 0; pos < bytes.size();) {
    const size_t start = pos;
    const int32_t ch = NextUtf8(bytes, pos);
    const std::string_view unit = bytes.substr(start, pos - start);
    if (ch < 0 || Invisible(ch)) {
      AppendEscaped(out, unit);
    } else if (ch == '\\' && pos < bytes.size() && bytes[pos] == 'x') {
      AppendEscaped(out, unit);
    } else {
      out += unit;
    }
  }
  return out;
}

size_t Columns(std::string_view text) {
  size_t n = 0;
  for (size_t pos = 0; pos < text.size();) {
    const int32_t ch = NextUtf8(text, pos);
    n += ch >= 0 && Wide(ch) ? 2 : 1;
  }
  return n;
}

std::vector<std::string> FitLineList(const std::string& text, size_t width) {
  width = std::max<size_t>(width, 1);
  std::vector<std::string> out;
  std::string line;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view word = std::string_view(text).substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && Columns(line) + 1 + Columns(word) > width) {
      out.push_back(std::exchange(line, std::string()));
    }
    // A word longer than a line (a long host path) is cut across lines;
    // each cut takes at least one unit, so the loop ends.
    while (line.empty() && Columns(word) > width) {
      const size_t cut = BytesWithin(word, width);
      if (cut == word.size()) break;  // one unit wider than the line: it is the line
      out.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  out.push_back(line);
  return out;
}

std::string FitLines(const std::string& text, size_t width) {
  std::string out;
  for (const std::string& line : FitLineList(Printable(text), width)) out += line + "\n";
  return out;
}

}  // namespace platform
