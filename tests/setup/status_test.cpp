// setup --status on small boards: what it tells of each game, of LORD's
// list and of the batch, in plain words, and a name that setup refuses as
// ambiguous told as such, with both entries.
#include "setup/status.h"

#include <functional>

#include "setup/launcher.h"
#include "setup_fixture.h"

namespace {

using namespace setup_test;

std::string StatusOf(Machine& m) {
  std::string out;
  EXPECT_EQ(m.Report(setup::ReportStatus, out), 0);
  EXPECT_TRUE(FitsIn80Columns(out)) << out;
  return Flat(out);
}

const std::string kGame1 = "DOORS/KORV/Korv1/";

// Each name setup refuses because two entries answer to it: the report
// names both, and says that setup ends there with runtime error 5.
TEST(StatusTest, CaseTwinsAreToldWithBothEntries) {
  struct Case {
    const char* what;
    std::function<void(const TempTree&)> twins;
    const char* says;  // what stands before the words of the twins
    const char* both;  // the two entries, as the note names them
  } cases[] = {
      {"configuration", [](const TempTree& t) { t.Put(kGame1 + "KORVANE.CFG", ConfigBytes("C:\\LORD\\")); },
       "Configuration: two entries", "\"KORVANE.CFG\" \"Korvane.Cfg\""},
      {"LORD's list", [](const TempTree& t) { t.Put("LORD/3RDPARTY.DAT", ""); },
       "LORD's list C:\\LORD\\3rdparty.dat: two entries", "\"3RDPARTY.DAT\" \"3rdparty.dat\""},
      {"LORD's news", [](const TempTree& t) { t.Put("LORD/LOGNOW.TXT", ""); },
       "LORD's news C:\\LORD\\Lognow.txt: two entries", "\"LOGNOW.TXT\" \"Lognow.txt\""},
      {"the batch", [](const TempTree& t) { t.Put("DOORS/KORV/GO-HOTK.BAT", ""); }, "Go-HOTK.Bat: two entries",
       "\"GO-HOTK.BAT\" \"Go-HOTK.Bat\""},
      {"a game directory", [](const TempTree& t) { t.Put("DOORS/KORV/KORV1/x", ""); },
       "Game 1: C:\\DOORS\\KORV\\Korv1 Game directory: two entries", "\"KORV1\" \"Korv1\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.tree.Put(kGame1 + "Korvane.Cfg", ConfigBytes("C:\\LORD\\"));
    m.tree.Put("LORD/3rdparty.dat", "");
    m.tree.Put("LORD/Lognow.txt", "");
    m.tree.Put("DOORS/KORV/Go-HOTK.Bat", "");
    c.twins(m.tree);
    const std::string status = StatusOf(m);
    const std::string said = std::string(c.says) +
                             " answer to its name, so setup ends with runtime error 005 when it "
                             "comes to it.";
    EXPECT_NE(status.find(said), std::string::npos) << status;
    EXPECT_NE(status.find(std::string("answer to this DOS name: ") + c.both), std::string::npos) << status;
  }
}

// The words of the twins are the file services' own, in UTF-8 already: a
// LORD directory named beyond ASCII is shown as it is named.
TEST(StatusTest, TwinsBeyondAscii) {
  Machine m;
  m.tree.Put(kGame1 + "Korvane.Cfg", ConfigBytes("C:\\L\x99RD\\"));  // "LÖRD" in code page 437
  m.tree.Put("L\xC3\x96RD/3rdparty.dat", "");                        // in UTF-8 on the host
  m.tree.Put("L\xC3\x96RD/3RDPARTY.DAT", "");
  const std::string status = StatusOf(m);
  EXPECT_NE(status.find("LORD's list C:\\L\xC3\x96RD\\3rdparty.dat: two entries"), std::string::npos) << status;
  EXPECT_NE(status.find("C:\\L\xC3\x96RD\\3rdparty.dat: 2 entries of " + m.tree.root()), std::string::npos) << status;
}

// setup itself stops at the configuration's twins with runtime error 5,
// naming both; the report says so, where it said "none yet" before.
TEST(StatusTest, TheConfigurationsTwinsAsSetupMeetsThem) {
  Machine m;
  m.tree.Put(kGame1 + "Korvane.Cfg", ConfigBytes("C:\\LORD\\"));
  m.tree.Put(kGame1 + "KORVANE.CFG", ConfigBytes("C:\\LORD\\"));
  const std::string status = StatusOf(m);
  EXPECT_EQ(status.find("none yet"), std::string::npos) << status;
  EXPECT_NE(status.find("runtime error 005"), std::string::npos) << status;
  const auto end = m.Run([](platform::Dos& d) { setup::RunSetup(d); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 5);
  EXPECT_NE(OneLine(end->text).find("\"KORVANE.CFG\" \"Korvane.Cfg\""), std::string::npos) << end->text;
  EXPECT_NE(status.find("\"KORVANE.CFG\" \"Korvane.Cfg\""), std::string::npos) << status;
}

// What upgrade leaves to the sysop is shown: the Zmodem path, and whether
// it still has to be set; a line of 1.0 in LORD's list, and whether
// upgrade converts it; the batch and what it was written for.
TEST(StatusTest, TellsWhatStandsWhere) {
  struct Case {
    const char* what;
    std::function<void(Machine&)> build;
    std::vector<std::string> says;
  } cases[] = {
      {"the Zmodem path still to be set",
       [](Machine& m) { m.tree.Put(kGame1 + "Korvane.Cfg", ConfigBytes("C:\\LORD\\", "S", "Set Me!")); },
       {"Zmodem path: \"Set Me!\", still to be set: Setup Options asks for the path to GSZ.EXE or a program like it.",
        "Launch line: none for game 1 in C:\\LORD\\3rdparty.dat: the add-on is not installed there."}},
      {"a Zmodem path set, the add-on installed",
       [](Machine& m) {
         m.tree.Put(kGame1 + "Korvane.Cfg", ConfigBytes("C:\\LORD\\", "S", "C:\\GSZ\\GSZ.EXE"));
         m.tree.Put("LORD/3rdparty.dat", Crlf({"Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E 1", kTitle}));
       },
       {"Zmodem path: C:\\GSZ\\GSZ.EXE Launch line: \"Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E 1\" in "
        "C:\\LORD\\3rdparty.dat: installed for game 1."}},
      {"the line of 1.0",
       [](Machine& m) {
         m.tree.Put(kGame1 + "Korvane.Cfg", ConfigBytes("C:\\LORD\\"));
         m.tree.Put("LORD/3rdparty.dat", Crlf({"C:\\DOORS\\KORV\\Korvane /N* /E 1", kTitle}));
       },
       {"Line of 1.0: \"C:\\DOORS\\KORV\\Korvane /N* /E 1\" stands in C:\\LORD\\3rdparty.dat: LORD calls the "
        "program of 1.0 for game 1, and upgrade converts the line."}},
      {"a line of 1.0 in other capitals",
       [](Machine& m) {
         m.tree.Put(kGame1 + "Korvane.Cfg", ConfigBytes("C:\\LORD\\"));
         m.tree.Put("LORD/3rdparty.dat", Crlf({"C:\\DOORS\\KORV\\KORVANE /N* /E 1", kTitle}));
       },
       {"Line of 1.0: \"C:\\DOORS\\KORV\\KORVANE /N* /E 1\" stands in C:\\LORD\\3rdparty.dat: LORD calls the "
        "program of 1.0 for game 1. It differs from the 1.0 line \"C:\\DOORS\\KORV\\Korvane /N* /E 1\" only in "
        "letter case, and upgrade converts the exact line only: change it by hand to the line below. "
        "Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E 1 "}},
      {"a batch for a LORD directory no game names",
       [](Machine& m) {
         m.tree.Put(kGame1 + "Korvane.Cfg", ConfigBytes("C:\\LORD\\"));
         m.tree.Put("DOORS/KORV/Go-HOTK.Bat", Crlf(setup::LauncherLines("C:\\DOORS\\KORV\\", "C:\\OLDLORD\\")));
       },
       {"as setup writes it for LORD in C:\\OLDLORD\\, which no game's configuration names now. setup writes it "
        "anew when it ends."}},
      {"a batch changed by hand",
       [](Machine& m) {
         m.tree.Put("DOORS/KORV/Go-HOTK.Bat", Crlf({"@Echo Off", "KORVANE %1"}));
       },
       {"not as setup writes it for this program directory (changed by hand, or written for another one)."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.tree.Put("LORD/3rdparty.dat", "");
    c.build(m);
    const std::string status = StatusOf(m);
    for (const std::string& part : c.says) EXPECT_NE(status.find(part), std::string::npos) << part << "\n" << status;
  }
}

}  // namespace

namespace {

using namespace setup_test;

// The line a sysop is told to type by hand stands alone on a line of its
// own, from column 1 and whole, also where it is longer than 80 columns.
TEST(StatusTest, TheLineToTypeStandsWholeOnALineOfItsOwn) {
  const std::string kDir = "BBS/DOORS/HOLLOW-OF-THE-KORVANE-KIT-FOR-THIS-BOARD-NOW";
  const std::string kLine = "Call C:\\BBS\\DOORS\\HOLLOW-OF-THE-KORVANE-KIT-FOR-THIS-BOARD-NOW\\Go-HOTK.BAT /N* /E 1";
  ASSERT_GT(kLine.size(), 80u);
  Machine m(kDir);
  m.tree.Put(kDir + "/Korv1/Korvane.Cfg", ConfigBytes("C:\\LORD\\"));
  m.tree.Put("LORD/3rdparty.dat",
             Crlf({"c:\\bbs\\doors\\hollow-of-the-korvane-kit-for-this-board-now\\korvane /n* /e 1"}));
  std::string out;
  EXPECT_EQ(m.Report(setup::ReportStatus, out), 0);
  EXPECT_NE(out.find("\n" + kLine + "\n"), std::string::npos) << out;
  EXPECT_NE(Flat(out).find("change it by hand to the line below. " + kLine), std::string::npos) << out;
  out.erase(out.find(kLine), kLine.size());
  EXPECT_TRUE(FitsIn80Columns(out)) << out;
}

// What a configuration holds reaches the report in its printed form only:
// the escapes that would set a window's title, write the clipboard or clear
// the screen of whoever reads the report show as "\xHH", and no byte but
// the line ends is a control code.
TEST(StatusTest, BytesOfAConfigurationArePrintedInTheirVisibleForm) {
  const std::string evil = "\x1b]0;EVIL\x07\x1b]52;c;aGk=\x07\x1b[2J";
  Machine m;
  m.tree.Put("DOORS/KORV/Korv1/Korvane.Cfg", ConfigBytes("C:\\LORD" + evil + "\\", "Joe" + evil));
  std::string out;
  EXPECT_EQ(m.Report(setup::ReportStatus, out), 0);
  EXPECT_TRUE(FitsIn80Columns(out)) << out;
  for (const char c : out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << out;
  const std::string shown = "\\x1b]0;EVIL\\x07\\x1b]52;c;aGk=\\x07\\x1b[2J";
  EXPECT_NE(out.find("Sysop's name: Joe" + shown), std::string::npos) << out;
  EXPECT_NE(out.find("C:\\LORD" + shown), std::string::npos) << out;
}

}  // namespace
