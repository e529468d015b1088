// Where a program starts, and why DOS may refuse it: the program's and the
// current directory in DOS form, before anything is touched.
#include "platform/start_place.h"

#include <gtest/gtest.h>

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

TEST(StartPlaceTest, MessagesBreakAtWordsWithin80Columns) {
  const std::string text = "setup: the program's directory C:\\" + std::string(70, 'x') +
                           "\\ is 74 characters long as DOS names it; its game files need it to be at most 60.";
  const std::string fitted = FitLines(text);
  size_t start = 0;
  std::string joined;
  while (start < fitted.size()) {
    size_t end = fitted.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - start, 80u) << fitted;
    joined += (joined.empty() ? "" : " ") + fitted.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_EQ(joined, text);
  EXPECT_EQ(FitLines("short"), "short\n");
}

}  // namespace
