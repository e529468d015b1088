// Where a program starts, and why DOS may refuse it: the program's and the
// current directory in DOS form, before anything is touched.
#include "platform/start_place.h"

#include <map>

#include <gtest/gtest.h>

#include "setup/main_menu.h"
#include "upgrade/upgrade_flow.h"

namespace {

using namespace platform;

// Runs FindStartPlace over a table of host paths. The result holds either a StartPlace or the text
// of a refusal, and whether a row's program_path is empty tells the loop which of the two to
// expect.
TEST(StartPlaceTest, DirectoriesDosCanAndCannotUse) {
  DriveMap drives;
  drives.Set('C', "/srv/c");
  drives.Set('D', "/srv/d");
  // The closing backslash counts: "C:\DOORS\" is 9 characters, the 50 K's make 59 and the
  // backslash 60, which is still accepted. The refused row adds one more K.
  const std::string k60 = "/srv/c/DOORS/" + std::string(50, 'K');  // C:\DOORS\KKK...\ is 60 characters
  struct Case {
    const char* what;
    std::string exe;
    // nullopt stands for a current directory that cannot be found.
    std::optional<std::string> cwd;
    std::string program_path;  // empty when refused
    // A current directory on no drive is no error: /home/sysop gives the program's own directory,
    // C:\KORV. One that is on a drive but has no DOS form, such as /srv/c/x:y, is refused.
    std::string cwd_dos;
    std::string message;  // a part of the refusal
  } cases[] = {
      {"the usual", "/srv/c/DOORS/KORV/setup", "/srv/c/DOORS/KORV", "C:\\DOORS\\KORV\\setup", "C:\\DOORS\\KORV", ""},
      {"another current directory", "/srv/c/KORV/setup", "/srv/d/LORD", "C:\\KORV\\setup", "D:\\LORD", ""},
      {"a current directory on no drive", "/srv/c/KORV/setup", "/home/sysop", "C:\\KORV\\setup", "C:\\KORV", ""},
      {"60 characters", k60 + "/setup", k60, "C:\\DOORS\\" + std::string(50, 'K') + "\\setup",
       "C:\\DOORS\\" + std::string(50, 'K'), ""},
      {"61 characters", k60 + "K/setup", "/srv/c", "", "", "is 61 characters long as DOS names it"},
      {"on no drive", "/opt/kit/setup", "/opt/kit", "", "", "is on no DOS drive; set DOS_DRIVE_C"},
      {"a colon", "/srv/c/a:b/setup", "/srv/c", "", "", "DOS cannot use the program's directory C:\\a:b\\"},
      {"an asterisk", "/srv/c/a*b/setup", "/srv/c", "", "", "(a name holds one of : * ? \" < > |)"},
      {"a question mark", "/srv/c/why?/setup", "/srv/c", "", "", "DOS cannot use"},
      {"a backslash", "/srv/c/a\\b/setup", "/srv/c", "", "", "has a name with no DOS character"},
      {"no code page 437 form", "/srv/c/\xE2\x98\x83/setup", "/srv/c", "", "", "has a name with no DOS character"},
      {"a current directory with a colon", "/srv/c/KORV/setup", "/srv/c/x:y", "", "",
       "DOS cannot name the current directory /srv/c/x:y"},
      {"a current directory too long", "/srv/c/KORV/setup", "/srv/c/" + std::string(80, 'x'), "", "",
       "DOS cannot name the current directory"},
      {"a current directory that is gone", "/srv/c/KORV/setup", std::nullopt, "", "",
       "the current directory cannot be found"},
      {"no program file", "", "/srv/c", "", "", "cannot find the program's own file"},
  };
  for (const auto& c : cases) {
    auto place = FindStartPlace("setup", drives, c.exe, c.cwd, 19);
    if (c.program_path.empty()) {
      // A failed ASSERT leaves the whole test, so the get below cannot throw on the wrong
      // alternative, but the remaining rows are then not run.
      ASSERT_TRUE(std::holds_alternative<std::string>(place)) << c.what;
      const std::string& message = std::get<std::string>(place);
      EXPECT_TRUE(message.starts_with("setup: ")) << c.what;
      EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
      continue;
    }
    // The get in the failure text is evaluated only when the assertion fails, so it does not throw
    // on a row that passes.
    ASSERT_TRUE(std::holds_alternative<StartPlace>(place)) << c.what << ": " << std::get<std::string>(place);
    EXPECT_EQ(std::get<StartPlace>(place).program_path, c.program_path) << c.what;
    EXPECT_EQ(DosPathText(std::get<StartPlace>(place).cwd), c.cwd_dos) << c.what;
  }
}

}  // namespace

namespace {

// The programs' answers before they start, as a sysop meets them:
// arguments and environment in, message and exit code out.
TEST(PrepareStartTest, ArgumentsAndEnvironment) {
  // The expected texts below repeat these values: the name opens the messages, and "--status" must
  // be listed in the usage line.
  const platform::ProgramInfo info{"setup", "1.5", "setup does its job.", 19, "--status", "tells how it stands."};
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    // Rows are filled by position, so both are spelled out to reach code. The --help and --version
    // rows with a false here still expect exit code 0: those answers need no terminal.
    bool stdin_tty = true, stdout_tty = true;
    int code;         // -1: the program starts
    // Empty means that the stream must stay empty, not that its content is ignored; the same holds
    // for err. Rows with code -1 check neither.
    std::string out;  // a part of standard output
    std::string err;  // a part of standard error
  } cases[] = {
      {"no argument", {}, {{"DOS_DRIVE_C", "/srv/c"}}, true, true, -1, "", ""},
      {"--help", {"--help"}, {}, false, false, 0, "Usage: setup [-h | --help | --version | --status]", ""},
      {"--help tells the drives", {"--help"}, {}, true, true, 0, "DOS_DRIVE_C, DOS_DRIVE_D", ""},
      {"--help tells the exit codes", {"--help"}, {}, true, true, 0, "  255      Ctrl-C", ""},
      {"--version", {"--version"}, {}, false, true, 0, "setup (Hollow of the Korvane installation kit) 1.5\n", ""},
      {"-h as --help", {"-h"}, {}, false, false, 0, "Usage: setup [-h | --help | --version | --status]", ""},
      {"--help tells the runtime errors", {"--help"}, {}, true, true, 0, "  101      the disk is full", ""},
      {"an unknown argument", {"-x"}, {}, true, true, 2, "", "setup: unknown argument '-x'; see setup --help."},
      {"one unknown among good ones", {"--help", "x"}, {}, true, true, 2, "", "unknown argument 'x'"},
      {"a drive that does not exist",
       {},
       {{"DOS_DRIVE_D", "/nope"}},
       true,
       true,
       1,
       "",
       "setup: DOS_DRIVE_D is /nope, which does not exist; set it to the host directory that stands for drive D:."},
      {"a drive that is a file", {}, {{"DOS_DRIVE_C", "/srv/file"}}, true, true, 1, "", "which is not a directory"},
      {"no terminal at all", {}, {}, false, false, 1, "", "standard input and output are not terminals"},
      {"input piped", {}, {}, false, true, 1, "", "setup: standard input is not a terminal;"},
      {"output piped", {}, {}, true, false, 1, "", "setup: standard output is not a terminal;"},
      {"on no drive", {}, {{"DOS_DRIVE_C", "/srv/d"}}, true, true, 1, "", "is on no DOS drive"},
  };
  for (const auto& c : cases) {
    platform::HostView host;
    // As with the real getenv, an unset variable gives nullptr. The pointers lead into the row's
    // own strings, which outlive the PrepareStart call.
    host.getenv = [&](const char* var) -> const char* {
      auto it = c.env.find(var);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    host.stdin_is_tty = c.stdin_tty;
    host.stdout_is_tty = c.stdout_tty;
    // The same place serves all rows, so the drives alone decide whether it has a DOS name: with
    // C: at /srv/c it has one, with C: at /srv/d it is on no drive.
    host.exe = "/srv/c/DOORS/KORV/setup";
    host.cwd = "/srv/c/DOORS/KORV";
    // 'd' is a directory, 'f' a file and 0 nothing at all. So /nope is reported as not existing
    // and /srv/file as not a directory.
    host.kind = [](const std::string& path) -> char {
      if (path == "/srv/c" || path == "/srv/d") return 'd';
      return path == "/srv/file" ? 'f' : 0;
    };
    auto start = platform::PrepareStart(info, c.args, host);
    if (c.code < 0) {
      EXPECT_TRUE(std::holds_alternative<platform::StartPlace>(start)) << c.what;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<platform::EarlyEnd>(start)) << c.what;
    const auto& end = std::get<platform::EarlyEnd>(start);
    EXPECT_EQ(end.code, c.code) << c.what;
    EXPECT_NE(end.out.find(c.out), std::string::npos) << c.what << ": " << end.out;
    // An empty c.out is found in any text, so the find above proves nothing for such a row; this
    // comparison does.
    EXPECT_EQ(end.out.empty(), c.out.empty()) << c.what;
    // Works on a copy, since the line lengths below are measured on end.err with its breaks. The
    // message for /nope is 105 characters, so it cannot fit on one line of 80.
    std::string err = end.err;
    for (char& ch : err) ch = ch == '\n' ? ' ' : ch;  // a message may break onto a second line
    EXPECT_NE(err.find(c.err), std::string::npos) << c.what << ": " << end.err;
    EXPECT_EQ(end.err.empty(), c.err.empty()) << c.what;
    for (const std::string& text : {end.out, end.err}) {
      size_t start_of_line = 0;
      // i runs one past the last character so that a last line without a line end is measured too.
      // For "ab\ncd" the checks come at i = 2 and i = 5, each giving a length of 2.
      for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
          EXPECT_LE(i - start_of_line, 80u) << c.what << ": " << text;
          start_of_line = i + 1;
        }
      }
    }
  }
}

}  // namespace

namespace {

// Each program's --help speaks of that program alone: what its exit code 0
// means and which files it works on, never the other program's.
TEST(PrepareStartTest, EachProgramsHelpSpeaksOfItselfOnly) {
  const struct {
    const platform::ProgramInfo& info;
    // Must appear nowhere in the help, not even inside a longer word.
    const char* other;
    std::string done;   // the line of exit code 0
    std::string files;  // a part of what it says of its files
  } programs[] = {
      {setup::kProgramInfo, "upgrade", "  0        done (also when a file it needs has gone)\n",
       "setup also writes Go-HOTK.Bat there"},
      {upgrade::kProgramInfo, "setup", "  0        done (also when the question is answered N)\n",
       "LORD's 3rdparty.dat is in the LORD directory"},
  };
  for (const auto& p : programs) {
    platform::HostView host;
    // Only getenv is filled in, so the test relies on --help being answered without the terminals,
    // the paths or the directory check.
    host.getenv = [](const char*) -> const char* { return nullptr; };
    auto start = platform::PrepareStart(p.info, {"--help"}, host);
    ASSERT_TRUE(std::holds_alternative<platform::EarlyEnd>(start)) << p.info.name;
    std::string out = std::get<platform::EarlyEnd>(start).out;
    // Has to come before the line ends are replaced, because done ends in one.
    EXPECT_NE(out.find(p.done), std::string::npos) << p.info.name << ": " << out;
    EXPECT_EQ(out.find(p.other), std::string::npos) << p.info.name << ": " << out;
    // The phrase about the files may be broken across two lines, so line ends become spaces before
    // it is looked for.
    for (char& ch : out) ch = ch == '\n' ? ' ' : ch;
    EXPECT_NE(out.find(p.files), std::string::npos) << p.info.name << ": " << out;
  }
}

}  // namespace
