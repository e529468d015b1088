// The fitting of the words printed beside the screen: any text, at any
// width, becomes lines that show in that many columns and keep every word.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/cp437.h"
#include "platform/messages.h"

namespace {

std::string WithoutSpaces(std::string_view text) {
  std::string out(text);
  std::erase(out, ' ');
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in = fuzz::Bytes(data, size);
  const size_t width = fuzz::TakeByte(in) % 101;  // 0 to 100; 0 fits as 1
  const std::string text(in);

  const std::vector<std::string> lines = platform::FitLineList(text, width);
  FUZZ_CHECK(!lines.empty());
  FUZZ_CHECK(lines.size() <= text.size() + 1);
  std::string joined;
  std::string fitted;
  for (const std::string& line : lines) {
    // The columns of a line as the screen shows it: one per character and
    // one per byte that begins none.
    FUZZ_CHECK(platform::Utf8ToCp437Shown(line).size() <= std::max<size_t>(width, 1));
    joined += line;
    fitted += line + "\n";
  }
  // Lines break at spaces, or within a word too long for a line: no byte
  // but a space is lost or added.
  FUZZ_CHECK(WithoutSpaces(joined) == WithoutSpaces(text));
  FUZZ_CHECK(platform::FitLines(text, width) == fitted);
  return 0;
}
