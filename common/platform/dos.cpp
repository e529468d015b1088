#include "platform/dos.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace platform {

// The segment comes from the source file's name, the offset from the line,
// so every place that can fail has a pair of its own that stays the same
// from run to run.
Place PlaceOf(const std::source_location& where, int step) {
  std::string_view file = where.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  uint32_t hash = 2166136261u;
  for (char c : file) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  uint16_t segment = static_cast<uint16_t>((hash >> 16) ^ hash);
  if (segment == 0) segment = 1;
  return Place{segment, static_cast<uint16_t>((where.line() & 0xFFF) | ((step & 0xF) << 12))};
}

std::string RuntimeErrorLine(DosError err, Place place) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", Number(err), place.segment, place.offset);
  return line;
}

Dos::Dos(DosFiles& files, Terminal& terminal, Clock& clock, std::string program_path, ExitFn exit)
    : files_(files), console_(terminal), clock_(clock), program_path_(std::move(program_path)), exit_(std::move(exit)) {
  console_.set_break_handler([this] {
    console_.WriteLn("^C");
    End(255, "");
  });
  console_.set_hangup_handler([this] { End(kHangUpExitCode, ""); });
}

void Dos::End(int code, const std::string& text) {
  console_.Flush();
  exit_(code, text);
  std::abort();  // an ExitFn that returns is a fault of its own
}

void Dos::Exit(int code) { End(code, ""); }

void Dos::Fail(DosError err, const std::source_location& where, int step) {
  End(Number(err), RuntimeErrorLine(err, PlaceOf(where, step)));
}

void Dos::Sleep(int ms) {
  console_.Flush();
  console_.CheckBreak();
  clock_.Sleep(ms);
  console_.CheckBreak();
}

}  // namespace platform
