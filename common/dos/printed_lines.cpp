#include "dos/printed_lines.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "dos/char_kinds.h"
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

// What the printed form shows as "\xHH" rather than as it is (by the
// character's category in utf8proc's Unicode data): what a terminal acts on
// (the controls), what it shows as nothing while it changes how the text
// around it reads (the format characters: soft hyphen, zero-width spaces
// and joiners, the marks and overrides of direction, the byte order mark,
// tag characters, the format controls of musical and hieroglyphic notation
// and of shorthand), the line and paragraph separators, and what no
// terminal is known to show (private use, and the code points that the
// data assigns nothing).
bool Escaped(int32_t ch) { return KindOf(static_cast<char32_t>(ch)) == CharKind::kEscaped; }

// The columns of the character `ch` (or -1, a byte that begins none), as
// `counted` says. A terminal gives the wide East Asian characters and the
// emoji two and a combining mark none (utf8proc's widths, which follow
// Unicode's East Asian widths as the C library and terminals do); a byte
// that begins no character takes one, as the replacement character shows,
// and so does a character that the printed form never shows as it is. The
// emulated screen gives every character and every such byte a cell.
size_t Width(int32_t ch, CountedAs counted) {
  if (ch < 0 || counted == CountedAs::kScreen) return 1;
  switch (KindOf(static_cast<char32_t>(ch))) {
    case CharKind::kWide: return 2;
    case CharKind::kNoWidth: return 0;
    default: return 1;
  }
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The bytes and columns of the unit of `text` at `pos`: a "\xHH" form, a
// character, or a stray byte.
std::pair<size_t, size_t> UnitAt(std::string_view text, size_t pos, CountedAs counted) {
  if (text[pos] == '\\' && pos + 3 < text.size() && text[pos + 1] == 'x' && IsHex(text[pos + 2]) &&
      IsHex(text[pos + 3])) {
    return {4, 4};
  }
  size_t next = pos;
  const int32_t ch = NextUtf8(text, next);
  return {next - pos, Width(ch, counted)};
}

size_t ColumnsOf(std::string_view text, CountedAs counted) {
  size_t n = 0;
  for (size_t pos = 0; pos < text.size();) {
    const auto [bytes, cols] = UnitAt(text, pos, counted);
    pos += bytes;
    n += cols;
  }
  return n;
}

// The bytes of the longest start of `word` that fits `width` columns; at
// least one unit, so that cutting always moves on. What takes no column (a
// combining mark) stays with the character before it.
size_t BytesWithin(std::string_view word, size_t width, CountedAs counted) {
  size_t at = 0;
  size_t columns = 0;
  while (at < word.size()) {
    const auto [bytes, cols] = UnitAt(word, at, counted);
    if (at > 0 && cols > 0 && columns + cols > width) break;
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
    if (ch < 0 || Escaped(ch)) {
      AppendEscaped(out, unit);
    } else if (ch == '\\' && pos < bytes.size() && bytes[pos] == 'x') {
      AppendEscaped(out, unit);
    } else {
      out += unit;
    }
  }
  return out;
}

size_t Columns(std::string_view text) { return ColumnsOf(text, CountedAs::kTerminal); }

std::vector<std::string> FitLineList(const std::string& text, size_t width, CountedAs counted) {
  width = std::max<size_t>(width, 1);
  std::vector<std::string> out;
  std::string line;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view word = std::string_view(text).substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && ColumnsOf(line, counted) + 1 + ColumnsOf(word, counted) > width) {
      out.push_back(std::exchange(line, std::string()));
    }
    // A word longer than a line (a long host path) is cut across lines;
    // each cut takes at least one unit, so the loop ends.
    while (line.empty() && ColumnsOf(word, counted) > width) {
      const size_t cut = BytesWithin(word, width, counted);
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
