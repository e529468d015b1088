// The machine a kit program runs on: its file services, console and timer,
// the running program's full path, and the ways a program ends. Built once
// in main() over the real host, or in a test over scripted parts.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <source_location>
#include <string>
#include <vector>

#include "dos/console.h"
#include "dos/dos_error.h"
#include "dos/dos_files.h"
#include "dos/lock_files.h"
#include "dos/replace_files.h"
#include "dos/runtime_error.h"
#include "seams/clock.h"
#include "seams/terminal.h"

namespace platform {

/// Ends the process: gives the terminal back, writes `text` (if any) to
/// standard output and exits with `code`. It must not return; in tests it
/// throws instead.
using ExitFn = std::function<void(int code, const std::string& text)>;

/// How a program that only looks (a status, a dry run) meets a place where
/// it would end: its ExitFn throws this, so that the report can tell what
/// the run would meet there and go on.
struct RunWouldEnd {
  int code;
  std::string text;  // what it would write after its screen: a runtime error line and its note
  std::string line;  // the runtime error line alone, without its line end
  std::string note;  // its note as the program made it, before it is fitted and printed
};

/// The exit code of a program whose terminal went away: that of a program
/// ended by SIGHUP, as a shell reports it.
inline constexpr int kHangUpExitCode = 128 + 1;

class Dos {
 public:
  /// `program_path` is the running program's full DOS path, as
  /// "C:\DOORS\KORV\setup".
  Dos(DosFiles& files, Terminal& terminal, Clock& clock, std::string program_path, ExitFn exit);
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  DosFiles& files() { return files_; }
  LockFiles& locks() { return locks_; }
  ReplaceFiles& replace() { return replace_; }
  Console& con() { return console_; }
  Clock& clock() { return clock_; }
  const std::string& program_path() const { return program_path_; }

  /// Ends the program with `code`, the screen left as it stands. On this
  /// way out, as on every other one, the locks the program holds are given
  /// back and the new files it had not put in place are removed.
  [[noreturn]] void Exit(int code);
  /// The runtime failure: a line end on the screen when the cursor is not
  /// in column 1, the screen flushed, the terminal given back, the runtime
  /// error line written (so in column 1 of a row of its own), then `note`
  /// (when empty, for a name two entries answer to, the file services'
  /// word of them) broken into lines of 80 columns, and the program ends
  /// with `err`'s number as its exit code. Files are not closed. `file` is
  /// the DOS name of the file the failure is about, if any.
  [[noreturn]] void Fail(DosError err, const std::source_location& where, int step = 0, std::string note = {},
                         std::string file = {});
  /// The DOS name of the file that the last runtime failure was about, or
  /// "" when it named none: what a report that goes on after a failure
  /// tells two failures of one file by.
  const std::string& failed_file() const { return failed_file_; }
  /// The note of the runtime failure that ends the program now, as it was
  /// made (not yet fitted into lines nor put in its printed form); empty for
  /// any other way out. For a report, which tells it in its own lines.
  const std::string& end_note() const { return end_note_; }
  /// Work that a runtime failure must finish before the program ends: the
  /// new files a group of rewrites has completed but not yet put in place,
  /// so that a failure leaves the files as one rewrite after the other
  /// would have. Registered while the object lives; at a failure every
  /// work registered then runs, oldest first, whatever order the objects
  /// are made and destroyed in.
  class BeforeFailure {
   public:
    BeforeFailure(Dos& dos, std::function<void()> work) : dos_(dos), id_(++dos.works_registered_) {
      dos_.before_failure_.emplace(id_, std::move(work));
    }
    ~BeforeFailure() { dos_.before_failure_.erase(id_); }
    BeforeFailure(const BeforeFailure&) = delete;
    BeforeFailure& operator=(const BeforeFailure&) = delete;

   private:
    Dos& dos_;
    uint64_t id_;
  };

  /// A note for the end of a normal run (a file the run looked for and did
  /// not find): written below the last screen when the program ends with
  /// Exit, once however often it is noted, broken into lines of 80 columns.
  /// With `still`, only when `still()` is true at the end: a note tells
  /// only what still needs the sysop then (a file the run itself has made
  /// since is no longer missing).
  void NoteAtEnd(std::string note, std::function<bool()> still = {});
  /// Writes `note` (UTF-8) at the cursor, broken into lines of 80 columns.
  void WriteNote(const std::string& note);

  /// Pauses the program, the screen brought up to date first; Ctrl-Break
  /// pressed before or during the pause ends the program.
  void Sleep(int ms);

 private:
  [[noreturn]] void End(int code, const std::string& text, std::string note = {});

  DosFiles& files_;
  ReplaceFiles replace_;
  LockFiles locks_;
  Console console_;
  Clock& clock_;
  std::string program_path_;
  ExitFn exit_;
  std::map<uint64_t, std::function<void()>> before_failure_;  // by registration
  struct EndNote {
    std::string text;
    std::function<bool()> still;  // empty: always
  };
  std::vector<EndNote> end_notes_;
  std::string failed_file_;
  std::string end_note_;
  uint64_t works_registered_ = 0;
};

}  // namespace platform
