#include "platform/report.h"

#include "platform/cp437.h"
#include "platform/messages.h"

namespace platform {

namespace {

// Appends `printable` (already in its visible form) as lines of at most 80
// columns, indented.
void AppendFitted(std::string& out, const std::string& printable, size_t indent) {
  for (const std::string& line : FitLineList(printable, 80 - indent)) out += std::string(indent, ' ') + line + "\n";
}

}  // namespace

void ReportLines(std::string& out, const std::string& text, size_t indent) {
  AppendFitted(out, Printable(text), indent);
}

std::string DriveLines(const DriveMap& drives) {
  std::string out = "Drives:\n";
  for (int d = 0; d < 26; ++d) {
    if (drives.Root(d).empty()) continue;
    const std::string letter(1, static_cast<char>('A' + d));
    const std::string how =
        drives.IsDefault(d) ? " (the default: DOS_DRIVE_C is not set)" : " (DOS_DRIVE_" + letter + ")";
    ReportLines(out, letter + ": " + drives.Root(d) + how, 2);
  }
  return out;
}

std::optional<RunWouldEnd> WhereItWouldEnd(const std::function<void()>& look) {
  try {
    look();
  } catch (const RunWouldEnd& end) {
    return end;
  }
  return std::nullopt;
}

void ReportEnd(std::string& out, const RunWouldEnd& end, size_t indent) {
  std::string text = end.text;
  std::erase(text, '\r');
  const size_t first = text.find('\n');
  // The text is what the run would print, already in its visible form.
  AppendFitted(out, "A run would end here: " + text.substr(0, first), indent);
  if (first != std::string::npos) {
    std::string rest = text.substr(first + 1);
    for (char& c : rest) {
      if (c == '\n') c = ' ';
    }
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    if (!rest.empty()) AppendFitted(out, rest, indent + 2);
  }
}

// A control code keeps its byte, which the printed form shows as "\xHH".
std::string Shown(const std::string& cp437) {
  std::string out;
  for (const char c : cp437) out += static_cast<uint8_t>(c) < 0x20 ? std::string(1, c) : *Cp437ToUtf8({&c, 1});
  return out;
}

}  // namespace platform
