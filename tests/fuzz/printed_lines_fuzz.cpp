// The words printed beside the screen: any bytes become a printed form
// that holds nothing a terminal acts on and reads back as the very bytes
// (every "\x" begins the form of one byte), and any text, at any width,
// becomes lines that show in that many columns, as utf8proc counts the
// columns of a character, and keep every word.
#include <utf8proc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "dos/printed_lines.h"
#include "dos/utf8.h"
#include "escaped_category.h"
#include "fuzz_support.h"

namespace {

std::string WithoutSpaces(std::string_view text) {
  std::string out(text);
  std::erase(out, ' ');
  return out;
}

int HexValue(char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; }

// The bytes a printed form stands for; every "\x" must begin a form.
std::string Unprinted(std::string_view printed) {
  std::string out;
  for (size_t at = 0; at < printed.size(); ++at) {
    if (printed[at] == '\\' && at + 1 < printed.size() && printed[at + 1] == 'x') {
      FUZZ_CHECK(at + 3 < printed.size() && HexValue(printed[at + 2]) >= 0 && HexValue(printed[at + 3]) >= 0);
      out += static_cast<char>(HexValue(printed[at + 2]) * 16 + HexValue(printed[at + 3]));
      at += 3;
    } else {
      out += printed[at];
    }
  }
  return out;
}

// The character of `text` at `at` as utf8proc reads it, and its bytes: -1
// and one byte where no well-formed character begins.
std::pair<utf8proc_int32_t, size_t> LibraryChar(std::string_view text, size_t at) {
  utf8proc_int32_t ch = -1;
  const utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                              static_cast<utf8proc_ssize_t>(text.size() - at), &ch);
  return n > 0 ? std::pair{ch, static_cast<size_t>(n)} : std::pair{utf8proc_int32_t{-1}, size_t{1}};
}

// The columns of `line` as utf8proc gives them: its width of each
// character, and one for each byte that begins none.
size_t LibraryColumns(std::string_view line) {
  size_t columns = 0;
  for (size_t at = 0; at < line.size();) {
    const auto [ch, bytes] = LibraryChar(line, at);
    columns += ch < 0 ? 1 : static_cast<size_t>(utf8proc_charwidth(ch));
    at += bytes;
  }
  return columns;
}

// The cells of the emulated screen that `line` takes: one for each
// character and each byte that begins none.
size_t ScreenCells(std::string_view line) {
  size_t cells = 0;
  for (size_t at = 0; at < line.size(); ++cells) at += LibraryChar(line, at).second;
  return cells;
}

// One unit of fitting (a character, a stray byte, or a "\xHH" form)
// followed only by what `columns` gives no column: what stands alone on a
// line when it is wider than the line.
bool OneUnit(std::string_view line, const std::function<size_t(std::string_view)>& columns) {
  if (line.empty()) return false;
  const bool form = line.size() >= 4 && line.starts_with("\\x") && HexValue(line[2]) >= 0 && HexValue(line[3]) >= 0;
  const size_t unit = form ? 4 : platform::Utf8CharSize(line, 0);
  return columns(line.substr(unit)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in = fuzz::Bytes(data, size);
  const size_t width = fuzz::TakeByte(in) % 101;  // 0 to 100; 0 fits as 1
  const std::string text(in);

  // The printed form: well-formed UTF-8 without a control code, a format
  // character, a separator of lines or paragraphs, a character of private
  // use or a code point that the library knows nothing of, that reads back
  // as what it was made of.
  const std::string printed = platform::Printable(text);
  for (size_t at = 0; at < printed.size();) {
    const int32_t ch = platform::NextUtf8(printed, at);
    FUZZ_CHECK(ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0));
    FUZZ_CHECK(!EscapedByCategory(ch));
  }
  FUZZ_CHECK(Unprinted(printed) == text);

  const std::vector<std::string> lines = platform::FitLineList(printed, width);
  FUZZ_CHECK(!lines.empty());
  FUZZ_CHECK(lines.size() <= printed.size() + 1);
  std::string joined;
  std::string fitted;
  for (const std::string& line : lines) {
    // Within the width as the library counts columns, but for a unit wider
    // than the whole line, which stands alone.
    FUZZ_CHECK(LibraryColumns(line) <= std::max<size_t>(width, 1) || OneUnit(line, LibraryColumns));
    FUZZ_CHECK(platform::Columns(line) == LibraryColumns(line));
    joined += line;
    fitted += line + "\n";
  }
  // Lines break at spaces, or within a word too long for a line: no byte
  // but a space is lost or added, and no printed form is cut.
  FUZZ_CHECK(WithoutSpaces(joined) == WithoutSpaces(printed));
  for (const std::string& line : lines) (void)Unprinted(line);
  FUZZ_CHECK(platform::FitLines(text, width) == fitted);

  // Raw text is fitted as it is, in the terminal's columns or (the notes
  // the emulated screen shows) in the screen's cells.
  std::string raw_joined;
  for (const std::string& line : platform::FitLineList(text, width)) {
    FUZZ_CHECK(platform::Columns(line) <= std::max<size_t>(width, 1) || OneUnit(line, platform::Columns));
    raw_joined += line;
  }
  FUZZ_CHECK(WithoutSpaces(raw_joined) == WithoutSpaces(text));
  std::string screen_joined;
  for (const std::string& line : platform::FitLineList(text, width, platform::CountedAs::kScreen)) {
    FUZZ_CHECK(ScreenCells(line) <= std::max<size_t>(width, 1) || OneUnit(line, ScreenCells));
    screen_joined += line;
  }
  FUZZ_CHECK(WithoutSpaces(screen_joined) == WithoutSpaces(text));
  return 0;
}
