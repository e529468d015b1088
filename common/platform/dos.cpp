#include "platform/dos.h"

#include <cstdlib>
#include <string_view>

namespace platform {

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

// A failure while the work before a failure runs ends the program with
// that failure: it is the one that happened first in the order of the work.
void Dos::Fail(DosError err, const std::source_location& where, int step) {
  if (before_failure_) {
    std::function<void()> work = std::move(before_failure_);
    before_failure_ = nullptr;
    work();
  }
  End(Number(err), RuntimeErrorLine(err, PlaceOf(where, step)));
}

void Dos::Sleep(int ms) {
  console_.Flush();
  console_.CheckBreak();
  clock_.Sleep(ms);
  console_.CheckBreak();
}

}  // namespace platform
