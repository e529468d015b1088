#include "platform/report.h"

#include "platform/cp437.h"
#include "platform/messages.h"
#include "platform/read_only_host_fs.h"

namespace platform {

void ReportLines(std::string& out, const std::string& text, size_t indent) {
  for (const std::string& line : FitLineList(text, 80 - indent)) out += std::string(indent, ' ') + line + "\n";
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

namespace {

// The terminal of a report: it shows nothing and has no keys.
class NoTerminal final : public Terminal {
 public:
  void Present(const TextScreen&) override {}
  int ReadKey(int) override { return kHungUp; }
  bool TakeBreak() override { return false; }
  void Restore() override {}
};

}  // namespace

// A report looks at the files through a host that refuses every change,
// so that no lock, new file or directory can come of it.
int RunReport(HostFs& host, HostProcess& process, Clock& clock, const DriveMap& drives, const DosPath& cwd,
              const std::string& program_path, const std::function<int(Dos&, std::string&)>& report, std::string& out) {
  ReadOnlyHostFs looking(host);
  DosFiles files(looking, process, drives, cwd);
  NoTerminal none;
  Dos dos(files, none, clock, program_path, [](int code, const std::string& text) { throw RunWouldEnd{code, text}; });
  try {
    return report(dos, out);
  } catch (const RunWouldEnd& end) {
    out += end.text;
    return end.code;
  }
}

std::string ShownAt(DosFiles& files, const std::string& name) {
  std::string host;
  if (files.HostPath(name, &host) != DosError::kOk) return Shown(name);
  return Shown(name) + " (" + host + ")";
}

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
