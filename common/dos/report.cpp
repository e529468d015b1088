#include "dos/report.h"

#include "dos/cp437.h"
#include "dos/printed_lines.h"
#include "dos/read_only_host_fs.h"

namespace platform {

void ReportLines(std::string& out, const std::string& text, size_t indent) {
  for (const std::string& line : FitLineList(Printable(text), 80 - indent))
    out += std::string(indent, ' ') + line + "\n";
}

void ReportLineToType(std::string& out, const std::string& line) { out += Printable(line) + "\n"; }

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
      how = source.variable.empty() ? "DOS_DRIVE_" + letter : source.variable;
    }
    ReportLines(out, letter + ": " + drives.Root(d) + " (" + how + ")", 2);
  }
  for (const std::string& note : drives.notes()) ReportLines(out, note, 2);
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
  Dos* ending = nullptr;
  Dos dos(files, none, clock, program_path, [&ending](int code, const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    std::erase(line, '\r');
    throw RunWouldEnd{code, text, std::move(line), ending->end_note()};
  });
  ending = &dos;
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
  ReportLines(out, "A run would end here: " + end.line, indent);
  if (!end.note.empty()) ReportLines(out, end.note, indent + 2);
}

}  // namespace platform
