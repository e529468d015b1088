// The spine of setup: the advice screen, the main menu and the way out.
#include <gtest/gtest.h>

#include "setup/main_menu.h"
#include "setup_fixture.h"

namespace setup_test {
namespace {

std::string Mid(const std::string& row, int x, size_t n) { return row.substr(x - 1, n); }

// The text that stands at (x, y) of `scr`, as long as `text`.
std::string TextAt(const platform::TextScreen& scr, int x, int y, const std::string& text) {
  return scr.RowText(y).substr(x - 1, text.size());
}
#define EXPECT_TEXT(scr, x, y, text) EXPECT_EQ(TextAt(scr, x, y, text), text)

TEST_F(SetupTest, FirstStartShowsTheAdviceScreenThenTheMenu) {
  auto end = RunSetup({'x', key::kEsc, 'y'});
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_TRUE(m.tree.Exists(kGame1Dir));
  EXPECT_TEXT(AtKey(0), 7, 7, "Korvane.cfg not found.  This must be a first time installation.");
  EXPECT_TEXT(AtKey(0), 7, 8, "If so, a few words of advice:");
  EXPECT_TEXT(AtKey(0), 7, 13, "have unprotected sex.  Look both ways before crossing the street.");
  EXPECT_TEXT(AtKey(0), 16, 17, "Hit any key for the main menu.");
  EXPECT_EQ(AtKey(0).At(7, 7).attr, 0x1F);
  EXPECT_FALSE(AtKey(0).cursor_visible());

  const platform::TextScreen& menu = AtKey(1);
  EXPECT_EQ(Mid(menu.RowText(3), 10, 55), "-=-=-=-= Installing Hollow of the Korvane 1.5+ =-=-=-=-");
  EXPECT_EQ(Mid(menu.RowText(5), 15, 54), "Use 'G' to change Game Number.  Current Game Number: 1");
  EXPECT_EQ(Mid(menu.RowText(7), 13, 38), "> (1)  Setup Options  <-Do This First ");
  EXPECT_EQ(Mid(menu.RowText(8), 13, 40), "  (2)  Install Hollow of the Korvane    ");
  EXPECT_EQ(Mid(menu.RowText(9), 13, 38), "  (3)  UnInstall Hollow of the Korvane");
  EXPECT_EQ(menu.At(10, 3).attr, 0x1A);
  EXPECT_EQ(menu.At(15, 5).attr, 0x1F);  // "Use"
  EXPECT_EQ(menu.At(19, 5).attr, 0x1A);  // " 'G' "
  EXPECT_EQ(menu.At(23, 5).attr, 0x1F);
  EXPECT_EQ(menu.At(15, 7).attr, 0x1F);
  EXPECT_EQ(menu.At(13, 7).attr, 0x1A);  // the marker
  EXPECT_EQ(menu.At(35, 7).attr, 0x1A);  // the hint
  EXPECT_EQ(menu.At(1, 1).ch, 0xC9);
  // Drive C: is named: the bottom row stays blank.
  for (size_t n : {0, 1}) EXPECT_EQ(AtKey(n).RowText(25), std::string(80, ' ')) << n;
}

// Setup on a drive map where C: is the host's / because nothing named it:
// the program's directory is the tree's, as DOS names it under that C:.
void UseDefaultDriveC(Machine& m) {
  const platform::DriveMap drives =
      platform::DriveMap::FromEnvironment([](const char*) -> const char* { return nullptr; });
  const std::string program = *drives.DosDirOf(m.files->drives().Root(2) + "/DOORS/KORV");
  const platform::DosPath root;
  m.dos.reset();
  m.files = std::make_unique<platform::DosFiles>(m.fs, m.fs, drives, *platform::ParseDosPath(program, root));
  m.dos = std::make_unique<platform::Dos>(*m.files, m.term, m.clock, program + "setup",
                                          [](int code, const std::string& text) {
                                            throw ProgramEnded{code, text};
                                          });
}

// The first screen tells on its bottom row that C: is the host's /, before
// anything is written; the row stays on the menu, and Ctrl-C there ends
// setup without a batch.
TEST(DefaultDriveTest, TheFirstScreenSaysSoAndCtrlCWritesNothing) {
  const std::string kNote = "C: is the host's /: DOSBOX_CONF and DOS_DRIVE_C are not set. Ctrl-C ends setup.";
  for (const bool configured : {false, true}) {
    Machine m;
    m.tree.MakeDir("DOORS/KORV/Korv1");
    if (configured) m.tree.Put("DOORS/KORV/Korv1/Korvane.Cfg", ConfigBytes("C:\\LORD\\"));
    UseDefaultDriveC(m);
    m.term.Keys({'x', key::kBreak});
    auto end = m.Run([](platform::Dos& dos) { setup::RunSetup(dos); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 255) << configured;
    const auto& first = m.term.at_key().at(0);
    if (configured) {
      EXPECT_TEXT(first, 13, 7, "> (1)  Setup Options");
    } else {
      EXPECT_TEXT(first, 7, 7, "Korvane.cfg not found.");
    }
    EXPECT_EQ(first.RowText(25), kNote + std::string(80 - kNote.size(), ' ')) << configured;
    EXPECT_EQ(first.At(1, 25).attr, 0x70);
    EXPECT_EQ(first.At(79, 25).attr, 0x70);
    EXPECT_EQ(first.At(80, 25).attr, 0x0F);  // as cleared: the 80th column would scroll the screen
    EXPECT_EQ(first.At(1, 1).attr, 0x1F);
    EXPECT_EQ(m.term.at_key().at(1).RowText(25), first.RowText(25)) << configured;
    EXPECT_FALSE(m.tree.Exists("DOORS/KORV/GO-HOTK.BAT")) << configured;
  }
}

TEST_F(SetupTest, SelectionMovesWithArrowsAndDigitsAndWraps) {
  RunSetup({'x', key::kUp, key::kDown, key::kRight, key::kLeft, key::kLeft, '2', '3', '1', key::kEsc, 'y'});
  struct Step {
    size_t key;
    int row;
    int hint_x;
    const char* hint;
  } steps[] = {
      {1, 7, 35, "<-Do This First"}, {2, 9, 55, "<-Are you sure?"},  // Up on (1) marks (3)
      {3, 7, 35, "<-Do This First"},                                 // Down on (3) marks (1)
      {4, 8, 52, "<-Recomended"},    {5, 7, 35, "<-Do This First"}, {6, 9, 55, "<-Are you sure?"},
      {7, 8, 52, "<-Recomended"},    {8, 9, 55, "<-Are you sure?"}, {9, 7, 35, "<-Do This First"},
  };
  for (const auto& st : steps) {
    const auto& scr = AtKey(st.key);
    for (int row = 7; row <= 9; ++row) {
      EXPECT_EQ(scr.At(13, row).ch, row == st.row ? '>' : ' ') << "key " << st.key << " row " << row;
    }
    EXPECT_EQ(Mid(scr.RowText(st.row), st.hint_x, std::string(st.hint).size()), st.hint) << st.key;
    // The other hints are blanked.
    for (int row = 7; row <= 9; ++row) {
      if (row != st.row) {
        EXPECT_EQ(Mid(scr.RowText(row), 30, 45).find('<'), std::string::npos) << st.key;
      }
    }
  }
}

TEST_F(SetupTest, InstallAndUninstallNeedSetupFirst) {
  m.tree.Put("LORD/3rdparty.dat", "");
  RunSetup({'x', '2', key::kEnter, 'z', '3', key::kEnter, key::kEsc, 'y'});
  EXPECT_EQ(Mid(RowAt(3, 10), 18, 24), "You must run SETUP first");
  EXPECT_EQ(AtKey(3).At(18, 10).attr, 0x1A);
  EXPECT_EQ(Mid(RowAt(4, 10), 18, 24), std::string(24, ' '));  // the next key blanks it
  EXPECT_EQ(Mid(RowAt(6, 10), 18, 24), std::string(24, ' '));  // UnInstall: nothing
  EXPECT_EQ(m.tree.Get("LORD/3rdparty.dat"), "");              // and nothing done
  EXPECT_FALSE(m.tree.Exists("LORD/LOGNOW.TXT"));
}

TEST_F(SetupTest, QuitQuestion) {
  struct Case {
    std::vector<int> keys;
    size_t quit_at;  // the key that answers the question
    bool quits;
  } cases[] = {
      {{key::kEsc, 'y'}, 2, true},        {{'Q', 'Y'}, 2, true},        {{'q', key::kEnter}, 2, true},
      {{key::kPgDn, 'y'}, 2, true},       {{key::kEsc, 'n'}, 2, false}, {{key::kEsc, 'N'}, 2, false},
      {{key::kEsc, key::kEsc}, 2, false}, {{'q', 'x'}, 2, false},
  };
  for (const auto& c : cases) {
    Machine fresh;
    for (int k : std::initializer_list<int>{'x'}) fresh.term.Push(k);
    for (int k : c.keys) fresh.term.Push(k);
    if (!c.quits) fresh.term.Keys({'q', 'y'});
    auto end = fresh.Run([](platform::Dos& dos) { setup::RunSetup(dos); });
    ASSERT_TRUE(end);
    const auto& asked = fresh.term.at_key().at(c.quit_at);
    EXPECT_EQ(Mid(asked.RowText(10), 18, 12), "Quit?  (Y/n)");
    EXPECT_EQ(asked.At(18, 10).attr, 0x1A);
    size_t keys_read = fresh.term.at_key().size();
    // A confirmed quit reads no further key; a cancelled one blanks the question.
    EXPECT_EQ(keys_read == c.quit_at + 1, c.quits);
    if (!c.quits) {
      EXPECT_EQ(Mid(fresh.term.at_key().at(c.quit_at + 1).RowText(10), 18, 12), std::string(12, ' '));
    }
  }
}

// PgDn at the quit question cancels it with its 0; its scan code (81, "Q")
// is the key of the next pass and asks again. Home (71, "G") does not open
// the game number screen.
TEST_F(SetupTest, ExtendedKeysActAsTheirScanCodes) {
  auto end = RunSetup({'x', key::kHome, key::kEsc, key::kPgDn, 'y'});
  ASSERT_TRUE(end);
  EXPECT_TEXT(AtKey(2), 15, 5, "Use 'G' to change Game Number.");  // still the menu after Home
  EXPECT_EQ(Mid(RowAt(3, 10), 18, 12), "Quit?  (Y/n)");
  EXPECT_EQ(Mid(RowAt(4, 10), 18, 12), "Quit?  (Y/n)");
  EXPECT_EQ(m.term.at_key().size(), 5u);
}

TEST_F(SetupTest, ClosingScreen) {
  auto end = RunSetup({'x', 'q', 'y'});
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(end->text, "");
  const auto& scr = m.dos->con().screen();
  EXPECT_EQ(m.Row(5).substr(0, 21), "***SETUP COMPLETE*** ");
  EXPECT_EQ(m.Row(6).substr(0, 19), " Now go play LORD! ");
  for (int y : {1, 4, 7, 8, 24}) EXPECT_EQ(m.Row(y), std::string(80, ' ')) << y;
  EXPECT_EQ(scr.At(1, 5).attr, 0x07);
  EXPECT_EQ(scr.At(80, 25).attr, 0x07);
  EXPECT_TRUE(scr.cursor_visible());
  EXPECT_EQ(scr.x(), 1);
  EXPECT_EQ(scr.y(), 9);
  EXPECT_TRUE(m.tree.Exists("DOORS/KORV/GO-HOTK.BAT"));
}

TEST_F(SetupTest, StoredConfigurationIsLoadedAtStart) {
  m.tree.Put(kGame1Dir + "KORVANE.CFG", ConfigBytes("D:\\BBS\\LORD\\"));
  auto end = RunSetup({'q', 'y'});
  ASSERT_TRUE(end);
  EXPECT_EQ(Mid(RowAt(0, 7), 13, 21), "> (1)  Setup Options ");  // no advice screen
  EXPECT_NE(m.tree.Get("DOORS/KORV/GO-HOTK.BAT").find("CD D:\\BBS\\LORD\\\r\n"), std::string::npos);
  EXPECT_FALSE(m.tree.Exists(kGame1Dir + "KORVANE.CFX"));
}

// A configuration shorter than a record stops the program at the menu
// entry; its lock is given back on the way out.
TEST_F(SetupTest, ShortConfigurationIsARuntimeErrorAtStart) {
  m.tree.Put(kGame1Dir + "Korvane.Cfg", std::string(777, 'x'));
  auto end = RunSetup({});
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 100);
  EXPECT_EQ(end->text.substr(0, 21), "Runtime error 100 at ");
  EXPECT_FALSE(m.tree.Exists(kGame1Dir + "KORVANE.CFX"));
  EXPECT_FALSE(m.tree.Exists("DOORS/KORV/GO-HOTK.BAT"));
  EXPECT_EQ(m.term.restores(), 0);  // the test terminal; the real one restores in its exit
}

// Directories that DOS cannot name, where the batch names them for LORD,
// get a note each below the closing lines, which stay as they are.
TEST(ClosingNotesTest, DirectoriesDosCannotNameAreNoted) {
  struct Case {
    const char* program_dir;
    const char* lord;
    std::vector<std::string> noted;
  } cases[] = {
      {"DOORS/KORV", "C:\\LORD\\", {}},
      {"doors/korv", "c:\\lord\\", {}},  // letter case does not matter to DOS
      {"doors/korvane-kit", "C:\\LORD\\", {"korvane-kit"}},
      {"DOORS/KORV", "C:\\BBS\\LORD GAME\\", {"LORD GAME"}},
      {"my.doo/kv", "C:\\LORD.DIR.X\\", {"LORD.DIR.X"}},
      {"DOORSandMORE/KORV", "C:\\DOORSandMORE\\", {"DOORSandMORE"}},  // each name once
  };
  for (const auto& c : cases) {
    Machine m(c.program_dir);
    m.tree.Put(std::string(c.program_dir) + "/Korv1/Korvane.Cfg", ConfigBytes(c.lord));
    m.term.Keys({'q', 'y'});
    auto end = m.Run([](platform::Dos& dos) { setup::RunSetup(dos); });
    ASSERT_TRUE(end) << c.program_dir;
    EXPECT_EQ(end->code, 0);
    EXPECT_EQ(m.Row(5).substr(0, 21), "***SETUP COMPLETE*** ");
    EXPECT_EQ(m.Row(6).substr(0, 19), " Now go play LORD! ");
    std::string notes;
    for (int y = 9; y <= 14; ++y) notes += m.Row(y);
    size_t found = 0;
    for (size_t at = notes.find("is no DOS name"); at != std::string::npos; at = notes.find("is no DOS name", at + 1)) {
      ++found;
    }
    EXPECT_EQ(found, c.noted.size()) << c.program_dir << ": " << notes;
    for (const auto& name : c.noted) {
      EXPECT_EQ(notes.find("\"" + name + "\" is no DOS name: LORD under DOS will not find it."), 0u) << notes;
    }
  }
}

// A note below the closing screen tells only what still needs the sysop
// when setup ends: not a LORD file that setup itself has made since it
// looked for it.
TEST(ClosingNotesTest, OnlyWhatStillNeedsTheSysopIsNoted) {
  struct Case {
    const char* what;
    bool list;              // LORD's list is there at the start
    std::vector<int> keys;  // from the first menu to before the quit
    std::string note;       // the note at row 9, "" for none
  } cases[] = {
      {"an install that makes the first news file", true, {'2', key::kEnter, 'k'}, ""},
      {"an uninstall that makes the list", false, {'3', key::kEnter, 'k'}, ""},
      {"an install without a list", false, {'2', key::kEnter, 'k'}, "LORD's list C:\\LORD\\3rdparty.dat was not found"},
      {"an install without a list, then an uninstall that makes it",
       false,
       {'2', key::kEnter, 'k', '3', key::kEnter, 'k'},
       ""},
  };
  for (const auto& c : cases) {
    Machine m;
    m.tree.MakeDir("LORD");
    m.tree.Put("DOORS/KORV/Korv1/Korvane.Cfg", ConfigBytes("C:\\LORD\\"));
    if (c.list) m.tree.Put("LORD/3rdparty.dat", "");
    for (const int k : c.keys) m.term.Push(k);
    m.term.Keys({'q', 'y'});
    auto end = m.Run([](platform::Dos& dos) { setup::RunSetup(dos); });
    ASSERT_TRUE(end) << c.what;
    EXPECT_EQ(end->code, 0) << c.what;
    EXPECT_EQ(m.Row(5).substr(0, 21), "***SETUP COMPLETE*** ") << c.what;
    EXPECT_EQ(m.Row(9).substr(0, c.note.size()), c.note) << c.what;
    std::string notes;
    for (int y = 9; y <= 14; ++y) notes += m.Row(y);
    EXPECT_EQ(notes.find("was not found") != std::string::npos, !c.note.empty()) << c.what << ": " << notes;
  }
}

// A damaged configuration whose LORD path holds control bytes and bytes that
// are no text: setup still ends with its closing screen, and the note shows
// each byte that has no character as "?".
TEST(ClosingNotesTest, ANameOfBytesThatAreNoTextIsNotedAndSetupEnds) {
  const struct {
    std::string lord;
    std::string shown;  // the name as its note shows it
  } cases[] = {
      {"C:\\\x01\xE9\\", "??"},
      {"C:\\LORD\xFF\x1B[2J\\", "LORD??[2J"},
      {"C:\\\xC3\x01\xA9\\", "???"},
  };
  for (const auto& c : cases) {
    Machine m;
    m.tree.Put("DOORS/KORV/Korv1/Korvane.Cfg", ConfigBytes(c.lord));
    m.term.Keys({'q', 'y'});
    auto end = m.Run([](platform::Dos& dos) { setup::RunSetup(dos); });
    ASSERT_TRUE(end) << c.lord;
    EXPECT_EQ(end->code, 0);
    EXPECT_EQ(m.Row(5).substr(0, 21), "***SETUP COMPLETE*** ");
    const std::string note = "\"" + c.shown + "\" is no DOS name: LORD under DOS will not find it.";
    EXPECT_EQ(m.Row(9).substr(0, note.size()), note) << c.lord;
  }
  // A record of any bytes at all (every byte value in turn).
  std::string record(kit::ConfigRecord::kSize, '\0');
  for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<char>(i * 7 + 1);
  record[0] = '\xFF';  // a LORD path of 255 such bytes
  Machine m;
  m.tree.Put("DOORS/KORV/Korv1/Korvane.Cfg", record);
  // Setup Options, each field kept as it is, then quit.
  m.term.Keys({'1', key::kEnter, key::kEnter, key::kEnter, key::kEnter, 'q', 'y'});
  auto end = m.Run([](platform::Dos& dos) { setup::RunSetup(dos); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(m.Row(5).substr(0, 21), "***SETUP COMPLETE*** ");
}

// Drive C: in a host directory whose name is Latin-1, no valid UTF-8
// (0xE9, an e-acute), and no LORD list yet: the note that the list was not
// found names the host path with a "?" for that byte, and setup ends.
TEST(ClosingNotesTest, AHostPathThatIsNoUtf8IsNotedAndSetupEnds) {
  Machine m;
  const std::string drive = "bbs\xE9";
  m.tree.MakeDir(drive + "/DOORS/KORV/Korv1");
  m.tree.MakeDir(drive + "/LORD");
  m.tree.Put(drive + "/DOORS/KORV/Korv1/Korvane.Cfg", ConfigBytes("C:\\LORD\\"));
  platform::DriveMap drives;
  drives.Set('C', m.tree.Path(drive));
  const platform::DosPath root;
  m.files = std::make_unique<platform::DosFiles>(m.fs, m.fs, drives, *platform::ParseDosPath("C:\\DOORS\\KORV", root));
  m.dos = std::make_unique<platform::Dos>(*m.files, m.term, m.clock, "C:\\DOORS\\KORV\\setup",
                                          [](int code, const std::string& text) {
                                            throw ProgramEnded{code, text};
                                          });
  m.term.Keys({'2', key::kEnter, 'k', 'q', 'y'});
  auto end = m.Run([](platform::Dos& dos) { setup::RunSetup(dos); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(m.Row(5).substr(0, 21), "***SETUP COMPLETE*** ");
  std::string notes;
  for (int y = 9; y <= 14; ++y) notes += m.Row(y);
  EXPECT_NE(notes.find("bbs?/LORD/3RDPARTY.DAT"), std::string::npos) << notes;
}

// Two games of one BBS set up for two LORD directories (a board that runs
// two LORD games): after G, every action works on the chosen game's own
// configuration, and the way back does the same.
TEST_F(SetupTest, ChoosingAnotherGameTakesItsConfiguration) {
  const std::string kOther = Crlf({"other"});
  m.tree.Put(kGame1Dir + "Korvane.Cfg", ConfigBytes("C:\\LORD\\"));
  m.tree.Put("DOORS/KORV/Korv3/Korvane.Cfg", ConfigBytes("C:\\LORD3\\"));
  m.tree.Put("LORD/3rdparty.dat", kOther);
  m.tree.Put("LORD3/3rdparty.dat", kOther);
  const std::string kCall = "Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E ";
  const std::string kTitle = "`8The H`7ollo`%w of t`7he Ko`8rvane";
  auto end = RunSetup({'g', '+', '+', key::kEnter, '2', key::kEnter, 'k',  // game 3: install into LORD3
                       'g', '-', '-', key::kEnter, '2', key::kEnter, 'k',  // game 1: install into LORD
                       'q', 'y'});
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(m.tree.Get("LORD3/3rdparty.dat"), Crlf({kCall + "3", kTitle, "other"}));
  EXPECT_EQ(m.tree.Get("LORD/3rdparty.dat"), Crlf({kCall + "1", kTitle, "other"}));
  EXPECT_NE(m.tree.Get("DOORS/KORV/GO-HOTK.BAT").find("CD C:\\LORD\\\r\n"), std::string::npos);
}

// The batch names the LORD directory of the last configuration read from
// its file or saved in the run, not the defaults of a game without one; the
// closing screen says whose it is when the games seen name different LORD
// directories.
TEST(BatchLordTest, TheLastConfigurationReadOrSavedNamesIt) {
  const std::string kChosen = "Setup Options for game 2: C:\\LORD2";
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> configs;  // game, its LORD directory
    std::vector<std::string> keys;                     // from the first menu; "+" and "-" as typed, "\r" Enter
    std::string cd;                                    // the batch's last CD
    std::string note;                                  // the closing note on it, "" for none
  } cases[] = {
      {"a game without a configuration after G", {{1, "C:\\BBS\\LORD\\"}}, {"g+\r"}, "C:\\BBS\\LORD\\", ""},
      {"no configuration at all", {}, {"x", "g+\r"}, "C:\\Lord\\", ""},
      {"another game's, read after G",
       {{1, "C:\\LORD\\"}, {3, "C:\\LORD3\\"}},
       {"g++\r"},
       "C:\\LORD3\\",
       "Go-HOTK.Bat takes LORD back to C:\\LORD3\\, the LORD directory of game 3."},
      {"there and back",
       {{1, "C:\\LORD\\"}, {3, "C:\\LORD3\\"}},
       {"g++\r", "g--\r"},
       "C:\\LORD\\",
       "Go-HOTK.Bat takes LORD back to C:\\LORD\\, the LORD directory of game 1."},
      {"one saved, then a game without one",
       {{1, "C:\\LORD\\"}},
       {"g+\r", kChosen, "g+\r"},
       "C:\\LORD2\\",
       "Go-HOTK.Bat takes LORD back to C:\\LORD2\\, the LORD directory of game 2."},
      {"one LORD in other letters", {{1, "C:\\LORD\\"}, {2, "c:\\lord"}}, {"g+\r"}, "c:\\lord", ""},
  };
  for (const auto& c : cases) {
    Machine m;
    m.tree.MakeDir("DOORS/KORV/Korv1");
    for (const auto& [game, lord] : c.configs) {
      m.tree.Put("DOORS/KORV/Korv" + std::to_string(game) + "/Korvane.Cfg", ConfigBytes(lord));
    }
    for (const std::string& keys : c.keys) {
      if (keys == kChosen) {
        // Setup Options: the Zmodem path kept, LORD's directory typed, the name kept.
        m.term.Keys({'1', key::kEnter, key::kEnter});
        m.term.Type("C:\\LORD2");
        m.term.Keys({key::kEnter, key::kEnter});
        continue;
      }
      for (const char k : keys) m.term.Push(k == '\r' ? key::kEnter : k);
    }
    m.term.Keys({'q', 'y'});
    auto end = m.Run([](platform::Dos& dos) { setup::RunSetup(dos); });
    ASSERT_TRUE(end) << c.what;
    EXPECT_EQ(end->code, 0) << c.what;
    const std::string bat = m.tree.Get("DOORS/KORV/GO-HOTK.BAT");
    EXPECT_TRUE(bat.ends_with("CD " + c.cd + "\r\n\r\n")) << c.what << ": " << bat.substr(bat.rfind("CD "));
    EXPECT_EQ(m.Row(5).substr(0, 21), "***SETUP COMPLETE*** ") << c.what;
    const std::string row9 = m.Row(9);
    EXPECT_EQ(row9.substr(0, row9.find_last_not_of(' ') + 1), c.note) << c.what;
  }
}

// Game 2 holds a configuration left by version 1.0, game 4 none at all.
TEST(ChooseGameTest, AGameWithoutAUsableConfigurationMustBeSetUpFirst) {
  struct Case {
    const char* what;
    std::vector<int> keys;  // from the menu of game 1 to the Install of game 2 or back
    bool refused;
  } cases[] = {
      {"a game without a file", {'g', '+', '+', '+', key::kEnter}, true},
      {"a short file", {'g', '+', key::kEnter}, true},
      {"the same game again with Enter", {'g', key::kEnter}, false},
      {"the same game again with Esc", {'g', '+', key::kEsc}, false},
      {"there and back", {'g', '+', key::kEnter, 'g', '-', key::kEnter}, false},
  };
  for (const auto& c : cases) {
    Machine fresh;
    fresh.tree.Put("DOORS/KORV/Korv1/Korvane.Cfg", ConfigBytes("C:\\LORD\\"));
    fresh.tree.Put("DOORS/KORV/Korv2/Korvane.Cfg", std::string(777, 'v'));
    fresh.tree.Put("LORD/3rdparty.dat", "");
    for (int k : c.keys) fresh.term.Push(k);
    fresh.term.Keys({'2', key::kEnter, 'k', 'q', 'y'});
    auto end = fresh.Run([](platform::Dos& dos) { setup::RunSetup(dos); });
    ASSERT_TRUE(end) << c.what;
    EXPECT_EQ(end->code, 0) << c.what;
    const size_t at = c.keys.size() + 2;  // the key after Enter on (2)
    const std::string status = Mid(fresh.term.at_key().at(at).RowText(10), 18, 24);
    EXPECT_EQ(status == "You must run SETUP first", c.refused) << c.what << ": " << status;
    EXPECT_EQ(fresh.tree.Get("LORD/3rdparty.dat").empty(), c.refused) << c.what;
    EXPECT_EQ(fresh.tree.Get("DOORS/KORV/Korv2/Korvane.Cfg"), std::string(777, 'v')) << c.what;
  }
}

// A game chosen without a configuration starts from the defaults, not
// from what the game before held; Setup Options then saves a whole record.
TEST_F(SetupTest, AChosenGameWithoutConfigurationShowsTheDefaults) {
  m.tree.Put(kGame1Dir + "Korvane.Cfg", ConfigBytes("C:\\LORD\\", "ONE", "C:\\ONE.EXE", 0x77));
  auto end = RunSetup({'g', '+', key::kEnter, '1', key::kEnter, key::kEnter, key::kEnter, key::kEnter, 'q', 'y'});
  ASSERT_TRUE(end);
  const std::string saved = m.tree.Get("DOORS/KORV/KORV2/KORVANE.CFG");
  ASSERT_EQ(saved.size(), 1033u);
  EXPECT_EQ(saved.substr(0, 9),
            "\x08"
            "C:\\LORD\\");
  EXPECT_EQ(saved.substr(256, 15), "\x0EYOUR NAME HERE");
  EXPECT_EQ(saved.substr(512, 265), std::string(265, '\0'));  // nothing of game 1's reserved block
  EXPECT_NE(m.tree.Get("DOORS/KORV/GO-HOTK.BAT").find("CD C:\\LORD\\\r\n"), std::string::npos);
}

}  // namespace
}  // namespace setup_test
