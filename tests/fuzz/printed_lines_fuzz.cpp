// The words printed beside the screen: any bytes become a printed form
// that holds nothing a terminal acts on and reads back as the very bytes
// (every "\x" begins the form of one byte), and any text, at any width,
// becomes lines that show in that many columns and keep every word.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/printed_lines.h"
#include "dos/utf8.h"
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

// One unit of fitting: a character, a stray byte, or a "\xHH" form.
bool OneUnit(std::string_view line) {
  return (line.size() == 4 && line.starts_with("\\x")) ||
         (!line.empty() && platform::Utf8CharSize(line, 0) == line.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in = fuzz::Bytes(data, size);
  const size_t width = fuzz::TakeByte(in) % 101;  // 0 to 100; 0 fits as 1
  const std::string text(in);

  // The printed form: well-formed UTF-8 without a control code, that reads
  // back as what it was made of.
  const std::string printed = platform::Printable(text);
  for (size_t at = 0; at < printed.size();) {
    const int32_t ch = platform::NextUtf8(printed, at);
    FUZZ_CHECK(ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0));
  }
  FUZZ_CHECK(Unprinted(printed) == text);

  const std::vector<std::string> lines = platform::FitLineList(printed, width);
  FUZZ_CHECK(!lines.empty());
  FUZZ_CHECK(lines.size() <= printed.size() + 1);
  std::string joined;
  std::string fitted;
  for (const std::string& line : lines) {
    // Within the width as a terminal counts columns, but for a unit wider
    // than the whole line, which stands alone.
    FUZZ_CHECK(platform::Columns(line) <= std::max<size_t>(width, 1) || OneUnit(line));
    joined += line;
    fitted += line + "\n";
  }
  // Lines break at spaces, or within a word too long for a line: no byte
  // but a space is lost or added, and no printed form is cut.
  FUZZ_CHECK(WithoutSpaces(joined) == WithoutSpaces(printed));
  for (const std::string& line : lines) (void)Unprinted(line);
  FUZZ_CHECK(platform::FitLines(text, width) == fitted);

  // Raw text (the notes the emulated screen shows) is fitted as it is.
  std::string raw_joined;
  for (const std::string& line : platform::FitLineList(text, width)) {
    FUZZ_CHECK(platform::Columns(line) <= std::max<size_t>(width, 1) || OneUnit(line));
    raw_joined += line;
  }
  FUZZ_CHECK(WithoutSpaces(raw_joined) == WithoutSpaces(text));
  return 0;
}
