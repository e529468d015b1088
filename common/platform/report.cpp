/*
 * Builds report text by appending to a string the caller owns. DriveLines and ReportEnd both hand
 * their finished sentences to ReportLines, which alone does the wrapping and indenting.
 */
#include "platform/report.h"

#include "platform/cp437.h"
#include "platform/messages.h"

namespace platform {

// The indent comes out of the 80 columns: 2 leaves 78 for the text. It must stay below 80, since
// the subtraction is unsigned.
void ReportLines(std::string& out, const std::string& text, size_t indent) {
  for (const std::string& line : FitLineList(text, 80 - indent)) out += std::string(indent, ' ') + line + "\n";
}

std::string DriveLines(const DriveMap& drives) {
  std::string out = "Drives:\n";
  for (int d = 0; d < 26; ++d) {
    if (drives.Root(d).empty()) continue;
    const std::string letter(1, static_cast<char>('A' + d));
    const DriveSource& source = drives.Source(d);
    std::string how;
    if (drives.IsDefault(d)) {
      how = "the default: nothing names drive C:";
    } else if (!source.file.empty()) {
      how = source.file + ", line " + std::to_string(source.line);
      if (source.cdrom) how += "; a CD-ROM, which DOS programs under DOSBox only read";
    } else {
      // With no variable recorded the name is built from the letter: d = 3 gives DOS_DRIVE_D.
      how = source.variable.empty() ? "DOS_DRIVE_" + letter : source.variable;
    }
    ReportLines(out, letter + ": " + drives.Root(d) + " (" + how + ")", 2);
  }
  for (const std::string& note : drives.notes()) ReportLines(out, note, 2);
  return out;
}

// Only RunWouldEnd is caught; other exceptions pass through to the caller.
std::optional<RunWouldEnd> WhereItWouldEnd(const std::function<void()>& look) {
  try {
    look();
  } catch (const RunWouldEnd& end) {
    return end;
  }
  return std::nullopt;
}

// "E\r\nnote a\r\nnote b\r\n" gives "E" on the opening line, then "note a note b" two columns
// deeper.
void ReportEnd(std::string& out, const RunWouldEnd& end, size_t indent) {
  std::string text = end.text;
  std::erase(text, '\r');
  const size_t first = text.find('\n');
  ReportLines(out, "A run would end here: " + text.substr(0, first), indent);
  if (first != std::string::npos) {
    std::string rest = text.substr(first + 1);
    for (char& c : rest) {
      if (c == '\n') c = ' ';
    }
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    if (!rest.empty()) ReportLines(out, rest, indent + 2);
  }
}

std::string Shown(const std::string& cp437) { return Cp437ToUtf8(cp437).value_or(cp437); }

}  // namespace platform
