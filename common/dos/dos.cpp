#include "dos/dos.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "dos/cp437.h"
#include "dos/printed_lines.h"

namespace platform {

namespace {

// The program's own name, "setup" of "C:\DOORS\KORV\setup".
std::string ProgramName(const std::string& path) { return path.substr(path.find_last_of("\\:") + 1); }

}  // namespace

Dos::Dos(DosFiles& files, Terminal& terminal, Clock& clock, std::string program_path, ExitFn exit)
    : files_(files),
      replace_(files),
      locks_(files, ProgramName(program_path)),
      console_(terminal),
      clock_(clock),
      program_path_(std::move(program_path)),
      exit_(std::move(exit)) {
  console_.set_break_handler([this] {
    // A passing word over a row (a lock wait's bottom row) goes before the
    // "^C", which might scroll the screen under it.
    console_.HideOverlay();
    console_.StartOwnRow();
    console_.WriteLn("^C");
    End(255, "");
  });
  console_.set_hangup_handler([this] { End(kHangUpExitCode, ""); });
}

void Dos::End(int code, const std::string& text, std::string note) {
  end_note_ = std::move(note);
  // The new files first: they are what the locks guard.
  replace_.RemoveUnfinished();
  locks_.GiveAll();
  // The screen is left as the program showed it, without a passing word
  // over a row: a lock wait ended by a failure puts its row back too.
  console_.HideOverlay();
  // What is written after the screen (the runtime error line the sysop
  // quotes) starts in column 1 of a row of its own, wherever the program
  // left the cursor.
  if (!text.empty()) console_.StartOwnRow();
  console_.Flush();
  exit_(code, text);
  std::abort();  // an ExitFn that returns is a fault of its own
}

void Dos::Exit(int code) {
  for (const EndNote& note : end_notes_) {
    if (!note.still || note.still()) WriteNote(note.text);
  }
  End(code, "");
}

// The screen shows code page 437, a character in each cell: a host path
// that has no form there shows its other characters as "?".
void Dos::WriteNote(const std::string& note) {
  for (const std::string& line : FitLineList(note, 80, CountedAs::kScreen)) console_.WriteLn(Utf8ToCp437Shown(line));
}

void Dos::NoteAtEnd(std::string note, std::function<bool()> still) {
  const auto same = [&note](const EndNote& noted) { return noted.text == note; };
  if (std::none_of(end_notes_.begin(), end_notes_.end(), same)) {
    end_notes_.push_back(EndNote{std::move(note), std::move(still)});
  }
}

// A failure while the work before a failure runs ends the program with
// that failure: it is the one that happened first in the order of the work.
void Dos::Fail(DosError err, const std::source_location& where, int step, std::string note, std::string file) {
  if (note.empty() && ExplainedRefusal(err)) note = files_.TakeNote();
  // Taken out first: a failure within the work ends the program with it.
  std::map<uint64_t, std::function<void()>> works = std::move(before_failure_);
  before_failure_.clear();
  for (auto& [id, work] : works) work();
  failed_file_ = std::move(file);
  const std::string printed = note.empty() ? "" : FitLines(note);
  End(Number(err), RuntimeErrorLine(err, PlaceOf(where, step)) + printed, std::move(note));
}

void Dos::Sleep(int ms) {
  console_.Flush();
  console_.CheckBreak();
  clock_.Sleep(ms);
  console_.CheckBreak();
}

}  // namespace platform
