// The reading of text files: any bytes, read by either line rule, in reads
// of any size, give lines in bounds without their line ends, end at the
// first Ctrl-Z, and (kept whole) hold every other byte before it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kit/text_file.h"

namespace {

constexpr char kCtrlZ = 26;

std::vector<std::string> ReadAll(fuzz::FuzzMachine& fm, kit::LineRule rule, bool views, size_t size) {
  std::vector<std::string> lines;
  const auto end = fm.Run([&](platform::Dos& dos) {
    kit::TextFile in(dos, "C:\\DOORS\\KORV\\TEXT.TXT", rule);
    in.Reset();
    while (!in.Eof()) {
      lines.emplace_back(views ? std::string(in.ReadLnView()) : in.ReadLn());
      // Each line takes at least its line end: the reading moves on.
      FUZZ_CHECK(lines.size() <= size);
    }
    in.Close();
  });
  FUZZ_CHECK(!end);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in = fuzz::Bytes(data, size);
  const uint8_t how = fuzz::TakeByte(in);
  const kit::LineRule rule = how & 1 ? kit::LineRule::kKeepWhole : kit::LineRule::kCutLong;
  const size_t piece = how >> 2 == 0 ? SIZE_MAX : how >> 2;  // reads of 1 to 63 bytes, or whole
  const std::string bytes(in);
  fuzz::FuzzMachine fm(piece);
  fm.m.tree.Put("DOORS/KORV/TEXT.TXT", bytes);

  const std::vector<std::string> lines = ReadAll(fm, rule, how & 2, bytes.size());
  // The line as ReadLn gives it, and as ReadLnView shows it, is the same.
  FUZZ_CHECK(ReadAll(fm, rule, !(how & 2), bytes.size()) == lines);

  const std::string text = bytes.substr(0, bytes.find(kCtrlZ));
  std::string joined;
  for (const std::string& line : lines) {
    FUZZ_CHECK(line.find('\r') == std::string::npos && line.find(kCtrlZ) == std::string::npos);
    if (rule == kit::LineRule::kCutLong) {
      FUZZ_CHECK(line.size() <= 255);
    } else {
      FUZZ_CHECK(line.find('\n') == std::string::npos);
    }
    joined += line;
  }
  if (rule == kit::LineRule::kKeepWhole) {
    // Nothing but the line ends is dropped.
    std::string expected = text;
    std::erase(expected, '\r');
    std::erase(expected, '\n');
    FUZZ_CHECK(joined == expected);
  } else {
    FUZZ_CHECK(joined.size() <= text.size());
  }
  return 0;
}
