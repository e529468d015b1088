// Where a program starts, and why DOS may refuse it: the program's and the
// current directory in DOS form, before anything is touched.
#include "dos/start_place.h"

#include <cerrno>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "dos/report.h"
#include "setup/main_menu.h"
#include "upgrade/upgrade_flow.h"

namespace {

using namespace platform;

TEST(StartPlaceTest, DirectoriesDosCanAndCannotUse) {
  DriveMap drives;
  drives.Set('C', "/srv/c");
  drives.Set('D', "/srv/d");
  const std::string k60 = "/srv/c/DOORS/" + std::string(50, 'K');  // C:\DOORS\KKK...\ is 60 characters
  struct Case {
    const char* what;
    std::string exe;
    std::optional<std::string> cwd;
    std::string program_path;  // empty when refused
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
      ASSERT_TRUE(std::holds_alternative<std::string>(place)) << c.what;
      const std::string& message = std::get<std::string>(place);
      EXPECT_TRUE(message.starts_with("setup: ")) << c.what;
      EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
      continue;
    }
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
  const platform::ProgramInfo info{"setup", "1.5", "setup does its job.", 19, "--status", "tells how it stands."};
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    bool stdin_tty = true, stdout_tty = true;
    int code;         // -1: the program starts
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
    host.getenv = [&](const char* var) -> const char* {
      auto it = c.env.find(var);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    host.stdin_is_tty = c.stdin_tty;
    host.stdout_is_tty = c.stdout_tty;
    host.exe = "/srv/c/DOORS/KORV/setup";
    host.cwd = "/srv/c/DOORS/KORV";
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
    EXPECT_EQ(end.out.empty(), c.out.empty()) << c.what;
    std::string err = end.err;
    for (char& ch : err) ch = ch == '\n' ? ' ' : ch;  // a message may break onto a second line
    EXPECT_NE(err.find(c.err), std::string::npos) << c.what << ": " << end.err;
    EXPECT_EQ(end.err.empty(), c.err.empty()) << c.what;
    for (const std::string& text : {end.out, end.err}) {
      size_t start_of_line = 0;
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

// The drives a program starts with, from DOSBox's configuration and the
// drive variables, on a host of a few directories and files: what the
// report tells of them, or why the program cannot start.
TEST(PrepareStartTest, DrivesFromDosboxConfiguration) {
  const platform::ProgramInfo info{"setup", "1.5", "setup does its job.", 19, "--status", "tells how it stands."};
  const std::string lord_conf =
      "[sdl]\noutput=surface\n[autoexec]\nmount c ~/dosbox/c\nimgmount e /srv/cd.iso -t iso\n";
  const std::string d_conf = "[autoexec]\nmount d /srv/d\n";
  const std::string c_and_d_conf = "[autoexec]\nmount c ~/dosbox/c\nmount d /srv/d\n";
  const std::string v074 = "/home/bbs/.dosbox/dosbox-0.74-3.conf";
  const std::string staging = "/home/bbs/.config/dosbox/dosbox-staging.conf";
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::map<std::string, std::string> files;
    int code;                        // -1: the program starts
    std::vector<std::string> parts;  // parts of the report's drive lines, or of the message (the lines joined)
    bool c_default = false;
    std::vector<std::string> absent = {};  // parts the report must not tell
  } cases[] = {
      {"DOSBOX_CONF alone",
       {{"DOSBOX_CONF", "/etc/lord.conf"}},
       {{"/etc/lord.conf", lord_conf}},
       -1,
       {"C: /home/bbs/dosbox/c (/etc/lord.conf, line 4)",
        "The drives of DOSBox's configuration /etc/lord.conf (DOSBOX_CONF names it)",
        "/etc/lord.conf, line 5: imgmount mounts a disk image on E:, which the kit cannot look into; E: is not "
        "mapped."}},
      {"DOS_DRIVE_C wins over the configuration",
       {{"DOSBOX_CONF", "/etc/lord.conf"}, {"DOS_DRIVE_C", "/home/bbs"}},
       {{"/etc/lord.conf", lord_conf}},
       -1,
       {"C: /home/bbs (DOS_DRIVE_C)",
        "DOS_DRIVE_C is set and wins over /etc/lord.conf, line 4, which mounts /home/bbs/dosbox/c."}},
      {"DOS_DRIVE_D beside the configuration's C:",
       {{"DOSBOX_CONF", "/etc/lord.conf"}, {"DOS_DRIVE_D", "/srv/d"}},
       {{"/etc/lord.conf", lord_conf}},
       -1,
       {"C: /home/bbs/dosbox/c (/etc/lord.conf, line 4) D: /srv/d (DOS_DRIVE_D)"}},
      {"a relative DOSBOX_CONF is the current directory's",
       {{"DOSBOX_CONF", "lord.conf"}},
       {{"/home/bbs/dosbox/c/DOORS/KORV/lord.conf", lord_conf}},
       -1,
       {"C: /home/bbs/dosbox/c (/home/bbs/dosbox/c/DOORS/KORV/lord.conf, line 4)"}},
      {"DOSBox 0.74-3's own configuration",
       {},
       {{v074, lord_conf}},
       -1,
       {"C: /home/bbs/dosbox/c (" + v074 + ", line 4)", "(DOSBox's own; DOSBOX_CONF is not set)"}},
      {"DOSBox Staging's", {}, {{staging, lord_conf}}, -1, {"C: /home/bbs/dosbox/c (" + staging + ", line 4)"}},
      {"DOSBox Staging's under XDG_CONFIG_HOME",
       {{"XDG_CONFIG_HOME", "/xdg"}},
       {{"/xdg/dosbox/dosbox-staging.conf", lord_conf}, {staging, d_conf}},
       -1,
       {"C: /home/bbs/dosbox/c (/xdg/dosbox/dosbox-staging.conf, line 4)"}},
      {"a relative XDG_CONFIG_HOME is passed over",
       {{"XDG_CONFIG_HOME", "xdg"}},
       {{"/home/bbs/xdg/dosbox/dosbox-staging.conf", d_conf}, {staging, lord_conf}},
       -1,
       {"C: /home/bbs/dosbox/c (" + staging + ", line 4)"}},
      {"both, so neither",
       {},
       {{v074, lord_conf}, {staging, lord_conf}},
       -1,
       {"C: / (the default: nothing names drive C:)",
        "Drive C: is the host's / because DOSBOX_CONF and DOS_DRIVE_C are not set and DOSBox's own configuration "
        "is in two places, " +
            v074 + " and " + staging + ": the kit reads neither."},
       true},
      {"none",
       {},
       {},
       -1,
       {"C: / (the default: nothing names drive C:)",
        "DOSBox has no configuration of its own at " + v074 + " or " + staging + "."},
       true},
      {"no HOME", {{"HOME", ""}}, {{v074, lord_conf}}, -1, {"HOME is not set"}, true},
      {"DOS_DRIVE_C wins over DOSBox's own for C: only",
       {{"DOS_DRIVE_C", "/home/bbs"}},
       {{v074, c_and_d_conf}},
       -1,
       {"C: /home/bbs (DOS_DRIVE_C) D: /srv/d (" + v074 + ", line 3)",
        "DOS_DRIVE_C is set and wins over " + v074 + ", line 2, which mounts /home/bbs/dosbox/c."}},
      {"DOS_DRIVE_D beside DOSBox's own",
       {{"DOS_DRIVE_D", "/srv/c"}},
       {{v074, c_and_d_conf}},
       -1,
       {"C: /home/bbs/dosbox/c (" + v074 + ", line 2) D: /srv/c (DOS_DRIVE_D)"}},
      {"DOS_DRIVE_C and DOSBox's own in both places",
       {{"DOS_DRIVE_C", "/home/bbs"}},
       {{v074, lord_conf}, {staging, d_conf}},
       -1,
       {"Drives: C: /home/bbs (DOS_DRIVE_C) DOSBox's own configuration is in two places, " + v074 + " and " + staging +
        ": the kit reads neither. Set DOSBOX_CONF to the one DOSBox starts with."},
       false,
       {"D:", "host's /"}},
      {"DOS_DRIVE_C and DOSBox's own that may not be read",
       {{"DOS_DRIVE_C", "/home/bbs"}},
       {{v074, "unreadable"}},
       -1,
       {"C: /home/bbs (DOS_DRIVE_C) DOSBox's own configuration " + v074 +
        " is not read: it may not be read (permission denied). Make it readable, or set DOSBOX_CONF to the one "
        "DOSBox starts with."}},
      {"DOS_DRIVE_C and no DOSBox configuration",
       {{"DOS_DRIVE_C", "/home/bbs"}},
       {},
       -1,
       {"Drives:\n  C: /home/bbs (DOS_DRIVE_C)\n"}},
      {"DOSBOX_CONF before DOSBox's own",
       {{"DOSBOX_CONF", "/etc/lord.conf"}},
       {{"/etc/lord.conf", lord_conf}, {v074, d_conf}},
       -1,
       {"C: /home/bbs/dosbox/c (/etc/lord.conf, line 4)",
        "DOSBox's own configuration " + v074 + " is not read: DOSBOX_CONF names /etc/lord.conf."},
       false,
       {"D:"}},
      {"DOSBOX_CONF names DOSBox's own",
       {{"DOSBOX_CONF", v074}},
       {{v074, lord_conf}},
       -1,
       {"C: /home/bbs/dosbox/c (" + v074 + ", line 4)"},
       false,
       {"is not read"}},
      {"a DOSBOX_CONF that does not exist",
       {{"DOSBOX_CONF", "/etc/none.conf"}},
       {},
       1,
       {"setup: DOSBOX_CONF is /etc/none.conf, which does not exist; set it to the configuration file that DOSBox "
        "starts with (dosbox -conf FILE)."}},
      {"a DOSBOX_CONF that is a directory", {{"DOSBOX_CONF", "/srv/d"}}, {}, 1, {"/srv/d, which is a directory"}},
      {"a DOSBOX_CONF that may not be read",
       {{"DOSBOX_CONF", "/etc/secret.conf"}},
       {},
       1,
       {"which may not be read (permission denied)"}},
      {"DOSBox's own that may not be read",
       {},
       {{v074, "unreadable"}},
       1,
       {"setup: DOSBox's configuration " + v074 +
        " may not be read (permission denied); make it readable, or set DOSBOX_CONF or DOS_DRIVE_C."}},
      {"a configuration whose drives do not hold the program",
       {{"DOSBOX_CONF", "/etc/d.conf"}},
       {{"/etc/d.conf", d_conf + "mount c dosbox/c\n"}},
       1,
       {"is on no DOS drive", "Drives: D: /srv/d (/etc/d.conf, line 2)", "/etc/d.conf, line 3: a relative path"}},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> env = {{"HOME", "/home/bbs"}};
    for (const auto& [var, value] : c.env) env[var] = value;
    if (env["HOME"].empty()) env.erase("HOME");
    platform::HostView host;
    host.getenv = [&](const char* var) -> const char* {
      auto it = env.find(var);
      return it == env.end() ? nullptr : it->second.c_str();
    };
    host.exe = "/home/bbs/dosbox/c/DOORS/KORV/setup";
    host.cwd = "/home/bbs/dosbox/c/DOORS/KORV";
    const std::set<std::string> dirs = {"/srv/c", "/srv/d", "/home/bbs", "/home/bbs/dosbox/c"};
    host.kind = [&](const std::string& path) -> char {
      if (dirs.count(path)) return 'd';
      return c.files.count(path) || path == "/etc/secret.conf" ? 'f' : 0;
    };
    host.read_file = [&](const std::string& path, std::string* bytes) -> int {
      if (dirs.count(path)) return EISDIR;
      auto it = c.files.find(path);
      if (path == "/etc/secret.conf" || (it != c.files.end() && it->second == "unreadable")) return EACCES;
      if (it == c.files.end()) return ENOENT;
      *bytes = it->second;
      return 0;
    };
    auto start = platform::PrepareStart(info, {}, host);
    std::string text;
    if (c.code < 0) {
      ASSERT_TRUE(std::holds_alternative<platform::StartPlace>(start))
          << c.what << ": " << std::get<platform::EarlyEnd>(start).err;
      const platform::DriveMap& drives = std::get<platform::StartPlace>(start).drives;
      EXPECT_EQ(drives.IsDefault(2), c.c_default) << c.what;
      text = platform::DriveLines(drives);
    } else {
      ASSERT_TRUE(std::holds_alternative<platform::EarlyEnd>(start)) << c.what;
      EXPECT_EQ(std::get<platform::EarlyEnd>(start).code, c.code) << c.what;
      text = std::get<platform::EarlyEnd>(start).err;
    }
    // The lines joined as they read, each within 80 columns.
    std::string joined;
    size_t line_start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\n') continue;
      EXPECT_LE(i - line_start, 80u) << c.what << ": " << text;
      std::string line = text.substr(line_start, i - line_start);
      line.erase(0, line.find_first_not_of(' '));
      joined += (joined.empty() ? "" : " ") + line;
      line_start = i + 1;
    }
    for (const std::string& part : c.parts) {
      if (part.find('\n') != std::string::npos) {
        EXPECT_EQ(text, part) << c.what;  // a part with its line ends is the whole
        continue;
      }
      EXPECT_NE(joined.find(part), std::string::npos) << c.what << ": [" << part << "] in\n" << text;
    }
    for (const std::string& part : c.absent) {
      EXPECT_EQ(joined.find(part), std::string::npos) << c.what << ": [" << part << "] in\n" << text;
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
    host.getenv = [](const char*) -> const char* { return nullptr; };
    auto start = platform::PrepareStart(p.info, {"--help"}, host);
    ASSERT_TRUE(std::holds_alternative<platform::EarlyEnd>(start)) << p.info.name;
    std::string out = std::get<platform::EarlyEnd>(start).out;
    EXPECT_NE(out.find(p.done), std::string::npos) << p.info.name << ": " << out;
    EXPECT_EQ(out.find(p.other), std::string::npos) << p.info.name << ": " << out;
    for (char& ch : out) ch = ch == '\n' ? ' ' : ch;
    EXPECT_NE(out.find(p.files), std::string::npos) << p.info.name << ": " << out;
  }
}

}  // namespace
