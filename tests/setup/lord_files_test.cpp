// LORD's list of add-ons, the news item and the launcher batch.
#include <gtest/gtest.h>

#include "kit/entry.h"
#include "kit/files.h"
#include "setup/addon_entry.h"
#include "setup/config.h"
#include "setup/launcher.h"
#include "setup/news.h"
#include "setup_fixture.h"

namespace setup_test {
namespace {

// The game number ends the line, so this text is also the beginning of kOwn12. A search that
// compared only beginnings would take game 12's entry for game 1's.
const std::string kOwn1 = "Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E 1";
const std::string kOwn12 = "Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E 12";
const std::string kOther = "Call C:\\DOORS\\OTHER\\RUN.BAT /N*";
const std::string kOtherTitle = "`2Another add-on";
// An existing file keeps this mixed spelling through a rewrite, so the tests read it back under
// the same name. A file that setup makes itself is read under the capitals below.
constexpr const char* kList = "LORD/3rdparty.dat";
constexpr const char* kNews = "LORD/Lognow.txt";
// A first list or news file, made where none stood: the names DOS stores.
constexpr const char* kFirstList = "LORD/3RDPARTY.DAT";
constexpr const char* kFirstNews = "LORD/LOGNOW.TXT";

const std::vector<std::string> kNewsHeader = {
    "`2  The Daily Happenings....",
    "`0-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-`2",
    "`4  The town is in grief.  Several children didn't come home today.",
    "`.                                `2-`0=`2-`0=`2-`0=`2-",
};

// The first list comes by value and is extended as a copy: the constants stay unchanged and calls
// can be nested, as in header, item, rest.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class LordFilesTest : public SetupTest {
 protected:
  LordFilesTest() { UseLord("C:\\LORD\\"); }
  std::optional<ProgramEnded> Install() { return RunOp({'k'}, setup::InstallAddOn); }
  std::optional<ProgramEnded> Uninstall() { return RunOp({'k'}, setup::UninstallAddOn); }
  std::string Message(int y) const { return m.Row(y).substr(12, 50); }
};

// A rewrite takes out the game's launch line, together with the title if that is the very next
// line, and an install then puts a new pair on top. With other, own, title, other title in the
// list, installing gives own, title, other, other title. Lines that stay keep their order, and
// come out with CR LF ends whatever ends they had.
TEST_F(LordFilesTest, ListCases) {
  struct Case {
    const char* what;
    std::string before;
    uint8_t game;
    bool install;
    std::string after;
    // Whether the game's launch line stood in the list before, for an install as for an uninstall.
    // It does not say that the bytes changed: a list that only gains a last line end or loses its
    // Ctrl-Z gives false.
    bool found;
  } cases[] = {
      {"install into an empty list", "", 1, true, Crlf({kOwn1, kTitle}), false},
      {"uninstall from an empty list", "", 1, false, "", false},
      {"install on top of other add-ons", Crlf({kOther, kOtherTitle}), 1, true,
       Crlf({kOwn1, kTitle, kOther, kOtherTitle}), false},
      {"the entry in the middle moves to the top", Crlf({kOther, kOwn1, kTitle, kOtherTitle}), 1, true,
       Crlf({kOwn1, kTitle, kOther, kOtherTitle}), true},
      {"uninstall keeps the others in order", Crlf({kOther, kOwn1, kTitle, kOtherTitle}), 1, false,
       Crlf({kOther, kOtherTitle}), true},
      {"another program directory is recognised", Crlf({"Call D:\\OLD\\PLACE\\Go-HOTK.BAT /N* /E 1", kTitle}), 1, true,
       Crlf({kOwn1, kTitle}), true},
      {"game 1 leaves game 12 whole", Crlf({kOwn12, kTitle, kOther}), 1, true,
       Crlf({kOwn1, kTitle, kOwn12, kTitle, kOther}), false},
      {"game 12 leaves game 1 whole", Crlf({kOwn1, kTitle, kOwn12, kTitle}), 12, false, Crlf({kOwn1, kTitle}), true},
      {"two games side by side", Crlf({kOwn1, kTitle, kOwn12, kTitle}), 12, true, Crlf({kOwn12, kTitle, kOwn1, kTitle}),
       true},
      {"a lone title line stays", Crlf({kOther, kTitle}), 1, false, Crlf({kOther, kTitle}), false},
      // Edited by hand: the game's launch line, then another add-on's, then
      // another game's entry, whose title line stays.
      {"a launch line not followed by its title", Crlf({kOwn1, kOther, kOwn12, kTitle}), 1, false,
       Crlf({kOther, kOwn12, kTitle}), true},
      {"another case is another line", Crlf({"Call C:\\DOORS\\KORV\\go-hotk.bat /N* /E 1", kTitle + " "}), 1, false,
       Crlf({"Call C:\\DOORS\\KORV\\go-hotk.bat /N* /E 1", kTitle + " "}), false},
      {"the key inside another line does not count", Crlf({"Call X.BAT Go-HOTK.BAT /N* /E 1 extra"}), 1, false,
       Crlf({"Call X.BAT Go-HOTK.BAT /N* /E 1 extra"}), false},
      {"a last line without its end", kOther + "\r\n" + kOtherTitle, 1, false, Crlf({kOther, kOtherTitle}), false},
      {"nothing after a Ctrl-Z", Crlf({kOther}) + "\x1a" + "junk", 1, false, Crlf({kOther}), false},
      {"Unix line ends", kOther + "\n" + kOwn1 + "\n" + kTitle + "\n" + kOtherTitle + "\n", 1, false,
       Crlf({kOther, kOtherTitle}), true},
      {"long lines are carried whole", Crlf({std::string(400, 'L'), kOwn1, kTitle}), 1, false,
       Crlf({std::string(400, 'L')}), true},
  };
  for (const auto& c : cases) {
    // A machine for each case, so that no list, lock or directory of one case reaches the next.
    Machine fresh;
    setup::State st(*fresh.dos);
    st.GameNumber = c.game;
    // The number must be set before this, as the directory's name is made from it. The directory
    // must then exist, because a list rewrite holds a TEMP.WWX lock in it.
    ComputeGameDir(st);
    EnsureGameDir(st);
    st.config.SetLordPath("C:\\LORD\\");
    fresh.tree.Put(kList, c.before);
    fresh.tree.Put("LORD/3rdparty.daX", "");  // another program's lock, left behind
    bool found = RewriteList(st, c.install);
    EXPECT_EQ(fresh.tree.Get(kList), c.after) << c.what;
    EXPECT_EQ(found, c.found) << c.what;
    EXPECT_FALSE(fresh.tree.Exists("LORD/3rdparty.daX")) << c.what;  // broken
    EXPECT_FALSE(fresh.tree.Exists("LORD/3RDPARTY.DAX")) << c.what;  // and ours given back
    EXPECT_EQ(NewFilesIn(fresh.tree), std::vector<std::string>{}) << c.what;
  }
}

// Both installs run on one machine, so the keys count on: screen 0 is the one shown at the first
// install's key, screen 1 at the second's. Rows count from 1 but substr from 0, so substr(12)
// starts at column 13, the same cell as At(13, 16).
TEST_F(LordFilesTest, InstallPostsNewsOnceAndSaysSo) {
  m.tree.Put(kList, Crlf({kOther}));
  m.tree.Put(kNews, Crlf({"1", "2", "3", "4", "5"}));
  auto end = Install();
  EXPECT_FALSE(end);
  EXPECT_EQ(RowAt(0, 16).substr(12, 36), "The Hollow of the Korvane installed.");
  EXPECT_EQ(RowAt(0, 18).substr(12, 26), "Press any key to continue.");
  EXPECT_EQ(AtKey(0).At(13, 16).attr, 0x07);  // the colours found at the start
  EXPECT_EQ(m.tree.Get(kList), Crlf({kOwn1, kTitle, kOther}));
  // The item goes in after the fourth line, and the fifth line follows it.
  EXPECT_EQ(m.tree.Get(kNews), Crlf(Join(Join({"1", "2", "3", "4"}, kNewsBlock), {"5"})));
  EXPECT_EQ(m.Row(16), "\xBA" + std::string(78, ' ') + "\xBA");  // the frame again

  Install();  // a second time: found, no second news item
  EXPECT_EQ(RowAt(1, 16).substr(12, 36), "Haven't you already installed this? ");
  // The repeated install waits for a key without the prompt: row 18 is blank, and the cursor
  // stands on row 17, just below the message.
  EXPECT_EQ(RowAt(1, 18).substr(12, 26), std::string(26, ' '));
  EXPECT_EQ(AtKey(1).y(), 17);
  EXPECT_EQ(m.tree.Get(kList), Crlf({kOwn1, kTitle, kOther}));
  EXPECT_EQ(m.tree.Get(kNews), Crlf(Join(Join({"1", "2", "3", "4"}, kNewsBlock), {"5"})));
  for (const std::string& lock : {std::string("LORD/3RDPARTY.DAX"), std::string("LORD/LOGNOW.TXX"),
                                  std::string("LORD/TEMP.WWX"), kGame1Dir + "TEMP.WWX"}) {
    EXPECT_FALSE(m.tree.Exists(lock)) << lock;
  }
}

// With no list nothing is installed: the two messages, a key, and back to
// the menu with no news item and no word of success.
TEST_F(LordFilesTest, InstallWithoutAList) {
  // An empty result here means that a missing list leads back to the caller and does not end the
  // program.
  auto end = Install();
  EXPECT_FALSE(end);
  EXPECT_EQ(RowAt(0, 10).substr(15, 24), "Cannot find 3rdparty.dat");
  EXPECT_EQ(RowAt(0, 11).substr(15, 36), "Have you run LORD at least once yet?");
  // RowAt gave the screen as it was at the key; Row gives it as it is now, with both messages
  // wiped after the key.
  EXPECT_EQ(m.Row(10).substr(15, 36), std::string(36, ' '));
  EXPECT_EQ(m.Row(11).substr(15, 36), std::string(36, ' '));
  EXPECT_EQ(m.Row(16).find("installed"), std::string::npos);
  EXPECT_FALSE(m.tree.Exists(kFirstList));
  EXPECT_FALSE(m.tree.Exists(kFirstNews));
  // The whole tree is compared, so a lock or a half-made file under another name would show up
  // too.
  EXPECT_EQ(m.tree.Files(), (std::vector<std::pair<std::string, std::string>>{}));
  EXPECT_EQ(m.term.keys_left(), 0u);
}

TEST_F(LordFilesTest, UninstallMessages) {
  // The other add-on's line directly follows the title, so taking out one line too many would lose
  // it.
  m.tree.Put(kList, Crlf({kOwn1, kTitle, kOther}));
  Uninstall();
  EXPECT_EQ(RowAt(0, 16).substr(12, 49), "The Hollow of the Korvane has been Un-Installed. ");
  EXPECT_EQ(RowAt(0, 18).substr(12, 26), "Press any key to continue.");
  EXPECT_EQ(m.tree.Get(kList), Crlf({kOther}));
  Uninstall();
  EXPECT_EQ(RowAt(1, 16).substr(12, 36), "Have you already Un-Installed this? ");
  EXPECT_EQ(RowAt(1, 18).substr(12, 26), "Press any key to continue.");
  EXPECT_EQ(m.tree.Get(kList), Crlf({kOther}));
}

TEST_F(LordFilesTest, UninstallWithoutAListCreatesAnEmptyOne) {
  Uninstall();
  EXPECT_EQ(m.tree.Get(kFirstList), "");
  // A list just made holds no entry, so this ends with the same message as a second uninstall.
  EXPECT_EQ(RowAt(0, 16).substr(12, 35), "Have you already Un-Installed this?");
}

TEST_F(LordFilesTest, LordPathWithOrWithoutBackslash) {
  // Without the added backslash the names would run together, as in C:\LORD3rdparty.dat. The empty
  // list is needed because an install without a list stops before the news.
  UseLord("C:\\LORD");
  m.tree.Put(kList, "");
  Install();
  EXPECT_EQ(m.tree.Get(kList), Crlf({kOwn1, kTitle}));
  EXPECT_EQ(m.tree.Get(kFirstNews), Crlf(Join(kNewsHeader, kNewsBlock)));
}

TEST_F(LordFilesTest, LowerCaseProgramDirectoryGivesAnUpperCaseLaunchLine) {
  Machine lower("bbs/kv");
  setup::State st(*lower.dos);
  st.GameNumber = 3;
  // The directory is put in capitals, but the batch name keeps its mixed case, which the search in
  // the list depends on: go-hotk.bat counts as another line.
  EXPECT_EQ(kit::LaunchLine(st.dos, st.GameNumber), "Call C:\\BBS\\KV\\Go-HOTK.BAT /N* /E 3");
}

TEST_F(LordFilesTest, NewsFileCases) {
  const std::vector<std::string> ten = {"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", "l10"};
  struct Case {
    // No value means no file, which gets the header. An empty text means a file without lines,
    // which gets four empty lines in its place, just as a file of two lines is filled up with two.
    std::optional<std::string> before;
    std::string after;
  } cases[] = {
      {std::nullopt, Crlf(Join(kNewsHeader, kNewsBlock))},
      {"", Crlf(Join({"", "", "", ""}, kNewsBlock))},
      {Crlf({"a", "b"}), Crlf(Join({"a", "b", "", ""}, kNewsBlock))},
      {Crlf(ten), Crlf(Join(Join({"l1", "l2", "l3", "l4"}, kNewsBlock), {"l5", "l6", "l7", "l8", "l9", "l10"}))},
      {"a\nb\nc\nd\ne", Crlf(Join(Join({"a", "b", "c", "d"}, kNewsBlock), {"e"}))},
      {Crlf({std::string(300, 'N'), "2", "3", "4", std::string(500, 'M')}) + "\x1a",
       Crlf(Join(Join({std::string(300, 'N'), "2", "3", "4"}, kNewsBlock), {std::string(500, 'M')}))},
  };
  for (const auto& c : cases) {
    Machine fresh;
    setup::State st(*fresh.dos);
    ComputeGameDir(st);
    st.config.SetLordPath("C:\\LORD\\");
    // The case without a file puts nothing into the tree, so LORD's directory has to be made on
    // its own.
    fresh.tree.MakeDir("LORD");
    if (c.before) fresh.tree.Put(kNews, *c.before);
    setup::PostNews(st);
    EXPECT_EQ(fresh.tree.Get(c.before ? kNews : kFirstNews), c.after) << c.before.value_or("<none>");
    EXPECT_FALSE(fresh.tree.Exists("LORD/LOGNOW.TXX"));
    EXPECT_FALSE(fresh.tree.Exists("LORD/TEMP.WWX"));
    EXPECT_EQ(NewFilesIn(fresh.tree), std::vector<std::string>{});
  }
}

// The locks of a rewrite are there while the new file takes the old one's
// place, and gone afterwards.
TEST_F(LordFilesTest, LocksAreHeldDuringEachRewrite) {
  m.tree.Put(kList, Crlf({kOther}));
  m.tree.Put(kNews, Crlf({"1"}));
  std::vector<std::string> seen;
  m.fs.on_op = [&](const std::string& op, const std::string& path) {
    // Only the rename matters: it is the moment when the new file replaces the old one, and each
    // of the three rewrites does one.
    if (op != "rename") return;
    std::string held;
    for (const std::string& lock :
         {std::string("LORD/3RDPARTY.DAX"), kGame1Dir + "TEMP.WWX", std::string("LORD/LOGNOW.TXX"),
          std::string("LORD/TEMP.WWX"), kGame1Dir + "KORVANE.CFX"}) {
      if (m.tree.Exists(lock)) held += lock + " ";
    }
    // The path is cut to its last part, so the entry reads as the file's name, then the locks that
    // existed, in the order of the list above.
    seen.push_back(path.substr(path.find_last_of('/') + 1) + ": " + held);
  };
  Install();
  setup::SaveConfig(s);
  // The hook refers to locals of this test, while the machine belongs to the fixture and outlives
  // them, so it is taken off before they go.
  m.fs.on_op = nullptr;
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "3rdparty.dat: LORD/3RDPARTY.DAX DOORS/KORV/KORV1/TEMP.WWX ",
                      "Lognow.txt: LORD/LOGNOW.TXX LORD/TEMP.WWX ",
                      "KORVANE.CFG: DOORS/KORV/KORV1/KORVANE.CFX ",  // a first configuration
                  }));
  // The lock names all end in X (DAX, TXX, WWX, CFX), so the last letter is enough to find one.
  for (const auto& [name, bytes] : m.tree.Files()) {
    EXPECT_NE(name.back(), 'X') << name << " left behind";
  }
}

// The part of the batch between the two CD lines, the same for any pair of directories. In a batch
// file "If ErrorLevel 7" holds for 7 and above, so 9 has to be asked first: the other way round, a
// 9 would go to RANDOM.
const char* const kLauncherTail =
    "\r\n\r\nDIR *.ICN > ICON.LST\r\nDIR *.RIP > RIP.LST\r\n\r\nGoto Runner\r\n\r\n:Choices\r\n\r\n"
    "If ErrorLevel 9 goto ICONS\r\nIf ErrorLevel 7 goto RANDOM\r\n\r\nGoto HOTK\r\n\r\n:ICONS\r\n\r\n"
    "Call Korv%3\\ICONS.BAT\r\n\r\nIf ErrorLevel 1 goto ERROR\r\n\r\nGoto HOTK\r\n\r\n:ERROR\r\n\r\n"
    "RUNNER %1 %2 %3 %4 %5 %6 %7 %8 ERROR\r\n\r\nGoto Choices\r\n\r\n:Runner\r\n\r\n"
    "RUNNER %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n\r\nGoto Choices\r\n\r\n:RANDOM\r\n\r\n"
    "Call RANDOM.BAT %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n\r\nGoto HOTK\r\n\r\n:HOTK\r\n\r\n"
    "KORVANE %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n\r\nGoto END\r\n\r\nGoto HOTK\r\n\r\n:END\r\n\r\n";

TEST_F(LordFilesTest, LauncherByteForByte) {
  Machine lower("doors/kv");  // "C:\doors\kv\": 12 characters
  setup::State st(*lower.dos);
  st.config.SetLordPath("C:\\Lord\\");
  WriteLauncher(st);
  std::string bat = lower.tree.Get("doors/kv/GO-HOTK.BAT");
  EXPECT_EQ(bat, std::string("@Echo Off\r\n\r\nCD C:\\DOORS\\KV\\") + kLauncherTail + "CD C:\\Lord\\\r\n\r\n");
  // 529 bytes are the text without the two paths, which add 12 and 8 here, 549 in all. The second
  // machine's 10 and 8 give 547.
  EXPECT_EQ(bat.size(), 529u + 12 + 8);
  Machine ten("BBS/KV");  // 10 characters and 8: 547 bytes
  setup::State st10(*ten.dos);
  st10.config.SetLordPath("C:\\LORD\\");
  WriteLauncher(st10);
  EXPECT_EQ(ten.tree.Get("BBS/KV/GO-HOTK.BAT").size(), 547u);
  EXPECT_EQ(setup::LauncherLines("C:\\DOORS\\KV\\", "C:\\Lord\\").size(), 54u);
  EXPECT_EQ(NewFilesIn(lower.tree), std::vector<std::string>{});
}

TEST_F(LordFilesTest, LauncherSwitchesDrivesWhenLordIsOnAnotherOne) {
  struct Case {
    const char* lord;
    // CD with a drive letter does not switch to that drive, so another drive takes two more lines:
    // "C:" before the first CD and "D:" after the last, 54 + 2 = 56. The letters compare without
    // regard to case, and a path without a drive adds nothing.
    size_t lines;
  } cases[] = {{"D:\\LORD\\", 56}, {"d:\\LORD\\", 56}, {"c:\\LORD\\", 54}, {"\\LORD\\", 54}, {"", 54}};
  for (const auto& c : cases) {
    auto lines = setup::LauncherLines("C:\\KIT\\", c.lord);
    EXPECT_EQ(lines.size(), c.lines) << c.lord;
    if (c.lines == 56) {
      EXPECT_EQ(lines[2], "C:");
      EXPECT_EQ(lines[3], "CD C:\\KIT\\");
      // The last CD would be at 52 in the short form; the drive line near the top moves it to 53.
      EXPECT_EQ(lines[53], std::string("CD ") + c.lord);
      EXPECT_EQ(lines[54], "D:");
      EXPECT_EQ(lines[55], "");
    }
  }
}

// The batch lands where the launch line calls it, whatever the current
// directory.
TEST_F(LordFilesTest, LauncherGoesIntoTheProgramDirectory) {
  // The second argument makes TMP the current directory, apart from the program's own, so a batch
  // written by its bare name would land there.
  Machine elsewhere("DOORS/KORV", "TMP");
  elsewhere.tree.MakeDir("TMP");
  elsewhere.term.Keys({'x', 'q', 'y'});
  auto end = elsewhere.Run([](platform::Dos& dos) { setup::RunSetup(dos); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_TRUE(elsewhere.tree.Exists("DOORS/KORV/GO-HOTK.BAT"));
  EXPECT_FALSE(elsewhere.tree.Exists("TMP/GO-HOTK.BAT"));
}

}  // namespace
}  // namespace setup_test
