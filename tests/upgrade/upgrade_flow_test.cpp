// The question, the two paths, the progress character and the sweeps.
#include "upgrade/upgrade_flow.h"

#include <gtest/gtest.h>

#include <vector>

#include "upgrade_files.h"

namespace {

using namespace testing_support;
using namespace upgrade_testing;

const std::string kQuestion = "  Do you wish to update your files now?  [Y/N] ";

TEST(UpgradeQuestion, OnlyYOrNInEitherCaseAnswers) {
  // The screen after the answer: rows 1 to 8 without their trailing
  // blanks, and where the cursor stands.
  const std::vector<std::string> accepted = {"", "", "  Updating files now...  \xB1", "All done!", "", "", "", ""};
  const std::vector<std::string> declined = {"",
                                             "  This program is going to attempt to update your HOTK 1.0+ files",
                                             "  to HOTK 1.5 files.  Please make backups of all your files",
                                             "  in case this program goes haywire.",
                                             "",
                                             Trimmed(kQuestion),  // the answer is not shown
                                             "  Please run this progam again before running HOTK 1.5",
                                             ""};
  struct Case {
    std::vector<int> keys;
    std::vector<std::string> rows;
    int x, y;
  } cases[] = {
      {{'y'}, accepted, 1, 6},
      {{'Y'}, accepted, 1, 6},
      {{'n'}, declined, 1, 9},
      {{'N'}, declined, 1, 9},
      {{'x', ' ', key::kEnter, key::kEsc, 'q', '1', 'n'}, declined, 1, 9},
      {{key::kF1, key::kDown, 'z', 'Y'}, accepted, 1, 6},
  };
  for (const auto& c : cases) {
    Machine m;
    for (int k : c.keys) m.term.Push(k);
    auto end = m.Run([](platform::Dos& d) { upgrade::RunUpgrade(d); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
    EXPECT_EQ(end->text, "");
    EXPECT_EQ(m.term.keys_left(), 0u);  // the answer is the last key taken

    // The question screen, unchanged by every key read: nothing is echoed.
    const auto& at_key = m.term.at_key();
    ASSERT_FALSE(at_key.empty());
    const platform::TextScreen& q = at_key.front();
    EXPECT_EQ(Trimmed(q.RowText(1)), "");
    EXPECT_EQ(Trimmed(q.RowText(2)), "  This program is going to attempt to update your HOTK 1.0+ files");
    EXPECT_EQ(Trimmed(q.RowText(3)), "  to HOTK 1.5 files.  Please make backups of all your files");
    EXPECT_EQ(Trimmed(q.RowText(4)), "  in case this program goes haywire.");
    EXPECT_EQ(Trimmed(q.RowText(5)), "");
    EXPECT_EQ(q.RowText(6), kQuestion + std::string(80 - kQuestion.size(), ' '));
    EXPECT_EQ(q.x(), 48);
    EXPECT_EQ(q.y(), 6);
    for (const auto& s : at_key) {
      for (int y = 1; y <= 25; ++y) EXPECT_EQ(s.RowText(y), q.RowText(y));
      EXPECT_EQ(s.x(), 48);
    }

    for (int y = 1; y <= 8; ++y) EXPECT_EQ(Trimmed(m.Row(y)), c.rows[y - 1]) << "row " << y;
    EXPECT_EQ(m.dos->con().WhereX(), c.x);
    EXPECT_EQ(m.dos->con().WhereY(), c.y);
    EXPECT_EQ(m.At(10, 2).attr, 0x07);  // no colours set
  }
}

TEST(UpgradeQuestion, DecliningTouchesNoFile) {
  Machine m;
  m.tree.Put(GameRel(1) + "Korvane.Cfg", OldConfig("C:\\LORD"));
  m.tree.Put(GameRel(1) + "Players.Krv", OldPlayer({}));
  m.tree.Put(kList, OldLine(1) + "\r\n");
  const auto before = m.tree.Files();
  auto end = RunUpgrade(m, "n");
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(m.fs.count(), 0);  // not one file opened
  EXPECT_EQ(m.tree.Files(), before);
}

// A terminal that notes the progress character each time the screen is
// brought up to date while the sweeps run.
class ProgressTerminal final : public platform::Terminal {
 public:
  void Present(const platform::TextScreen& s) override {
    if (s.RowText(3).starts_with("  Updating files now...")) shown.push_back(s.At(26, 3).ch);
  }
  int ReadKey(int) override { return 'y'; }
  bool TakeBreak() override { return false; }
  void Restore() override {}
  std::vector<uint8_t> shown;
};

// Every one of the 768 steps reaches the screen, in order: the shade cycle
// in sweeps 1 and 3, the bar cycle in sweep 2, indexed by n mod 4.
TEST(UpgradeProgress, All768StepsAreShownInTurn) {
  Machine m;
  ProgressTerminal term;
  platform::Dos dos(*m.files, term, m.clock, "C:\\DOORS\\KORV\\upgrade", [](int code, const std::string& text) {
    throw ProgramEnded{code, text};
  });
  int code = -1;
  try {
    upgrade::RunUpgrade(dos);
  } catch (const ProgramEnded& end) {
    code = end.code;
  }
  EXPECT_EQ(code, 0);

  const std::vector<uint8_t> shade = {176, 177, 178, 177}, bar = {179, '/', 196, '\\'};
  std::vector<uint8_t> expected;
  for (const auto* cycle : {&shade, &bar, &shade}) {
    for (int n = 0; n < 256; ++n) expected.push_back((*cycle)[n % 4]);
  }
  // Neighbouring steps always differ, so each change of the character is
  // one step.
  std::vector<uint8_t> steps;
  for (uint8_t ch : term.shown) {
    if (steps.empty() || steps.back() != ch) steps.push_back(ch);
  }
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(dos.con().screen().At(26, 3).ch, 177);
  EXPECT_EQ(Trimmed(dos.con().screen().RowText(4)), "All done!");
}

// The progress character of a game is on the screen before its
// conversion touches any file: the first file operation of the run sees it.
TEST(UpgradeProgress, ShownBeforeTheGamesConversion) {
  struct Case {
    std::string file;
    std::string bytes;
    uint8_t shown;
  } cases[] = {
      {GameRel(6) + "Korvane.Cfg", OldConfig("C:\\LORD"), 178},  // sweep 1, 6 mod 4 = 2
      {GameRel(5) + "Players.Krv", OldPlayer({}), '/'},          // sweep 2, 5 mod 4 = 1
      {GameRel(0) + "Players.Krv", OldPlayer({}), 179},          // game 0 is swept too
  };
  for (const auto& c : cases) {
    Machine m;
    m.tree.Put(c.file, c.bytes);
    m.fs.FailAt(1, FaultyHostFs::Fault::kCrash);
    EXPECT_THROW(RunUpgrade(m), SimulatedCrash) << c.file;
    EXPECT_EQ(m.term.shown().At(26, 3).ch, c.shown) << c.file;
  }
}

// A failure at a game leaves that game's progress character on the
// screen: each game's character shows before anything is done for it, and
// no later game is shown, in each of the three sweeps.
TEST(UpgradeProgress, AFailureLeavesTheFailingGamesCharacter) {
  struct Case {
    const char* what;
    std::function<void(const testing_support::TempTree&)> spoil;
    int code;
    uint8_t shown;
  } cases[] = {
      {"sweep 1: game 0's LORD directory is missing",
       [](const auto& t) { t.Put(GameRel(0) + "Korvane.Cfg", OldConfig("C:\\NOLORD")); }, 3, 176},
      {"sweep 2: game 2's player file is no whole number of records",
       [](const auto& t) { t.Put(GameRel(2) + "Players.Krv", OldPlayer({}) + "odd"); }, 100, 196},
      {"sweep 3: game 1's configuration is no whole number of records",
       [](const auto& t) { t.Put(GameRel(1) + "Korvane.Cfg", OldConfig("C:\\LORD") + "odd"); }, 100, 177},
  };
  for (const auto& c : cases) {
    Machine m;
    m.tree.Put(kList, OldLine(9) + "\r\n");
    m.tree.Put(GameRel(9) + "Korvane.Cfg", OldConfig("C:\\LORD"));  // a later game, to be left alone
    m.tree.Put(GameRel(9) + "Players.Krv", OldPlayer({}));
    c.spoil(m.tree);
    auto end = RunUpgrade(m);
    ASSERT_TRUE(end) << c.what;
    EXPECT_EQ(end->code, c.code) << c.what;
    EXPECT_EQ(m.term.shown().At(26, 3).ch, c.shown) << c.what;
  }
}

// A tree of games in every mix: config and players, config alone, players
// alone, a config already in the 1.5 layout. Run from its own directory or
// from another one, the same files come out, and nothing in the current
// directory is touched.
TEST(UpgradeFlow, ConvertsEveryGameFromAnyCurrentDirectory) {
  const std::string list = "OTHER ADDON\r\n" + OldLine(0) + "\r\n" + kTitle + "\r\n" + OldLine(1) + "\r\n" + kTitle +
                           "\r\n" + OldLine(255) + "\r\n" + kTitle + "\r\n";
  const std::string new_list = "OTHER ADDON\r\n" + NewLine(0) + "\r\n" + kTitle + "\r\n" + NewLine(1) + "\r\n" +
                               kTitle + "\r\n" + NewLine(255) + "\r\n" + kTitle + "\r\n";
  const Player p1{.name = "One", .small = 7, .seed = 3}, p2{.name = "Two", .small = 255, .seed = 9};
  const std::string cfg0 = OldConfig("C:\\LORD", "ZERO", 2), cfg1 = OldConfig("C:\\LORD\\", "ONE", 5);
  const std::string cfg255 = NewConfig(OldConfig("C:\\LORD\\", "DONE", 8));

  for (const std::string cwd : {"", "OTHER"}) {
    Machine m("DOORS/KORV", cwd);
    m.tree.Put(kList, list);
    m.tree.Put(GameRel(0) + "Korvane.Cfg", cfg0);
    m.tree.Put(GameRel(0) + "Players.Krv", OldPlayer(p1) + OldPlayer(p2));
    m.tree.Put(GameRel(1) + "Korvane.Cfg", cfg1);
    m.tree.Put(GameRel(2) + "PLAYERS.KRV", OldPlayer(p2));
    m.tree.Put(GameRel(255) + "Korvane.Cfg", cfg255);
    // 1.0 files of a game beside the current directory of the second run.
    m.tree.Put("OTHER/Korv3/Korvane.Cfg", OldConfig("C:\\LORD"));
    m.tree.Put("OTHER/Korv3/Players.Krv", OldPlayer(p1));

    auto end = RunUpgrade(m);
    ASSERT_TRUE(end) << cwd;
    EXPECT_EQ(end->code, 0) << cwd;
    std::vector<std::pair<std::string, std::string>> expected = {
        {GameRel(0) + "Korvane.Cfg", NewConfig(cfg0)},
        {MadePlayers(0), NewPlayer(p1) + NewPlayer(p2)},
        {GameRel(1) + "Korvane.Cfg", NewConfig(cfg1)},
        {MadePlayers(2), NewPlayer(p2)},
        {GameRel(255) + "Korvane.Cfg", cfg255},
        {kList, new_list},
        {"OTHER/Korv3/Korvane.Cfg", OldConfig("C:\\LORD")},
        {"OTHER/Korv3/Players.Krv", OldPlayer(p1)},
        // Each file as the run found it, at its DOS path as the board spells it.
        Kept(kList, list),
        Kept(GameRel(0) + "Korvane.Cfg", cfg0),
        Kept(GameRel(0) + "Players.Krv", OldPlayer(p1) + OldPlayer(p2)),
        Kept(GameRel(1) + "Korvane.Cfg", cfg1),
        Kept(GameRel(2) + "PLAYERS.KRV", OldPlayer(p2)),
        RestoreScriptOf(m),
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(m.tree.Files(), expected) << cwd;
  }
}

}  // namespace

namespace {

// A converted launch line calls Go-HOTK.Bat, which setup writes: the line
// below "All done!" says what to do next. A program directory that DOS
// cannot name in a launch line it wrote gets a note after it; without a
// converted line there is neither.
TEST(UpgradeFlow, AfterAConvertedLaunchLineWhatNextAndANoteOnAProgramDirectoryDosCannotName) {
  struct Case {
    std::string list;
    std::string what_next;  // row 6, or "" where there is none
    std::string note;       // the two rows after it, joined by a blank; then where the old files are
  } cases[] = {
      {"C:\\DOORS\\KORVANE-KIT\\Korvane /N* /E 1\r\n",
       "LORD now calls Go-HOTK.Bat: run setup, set each game's Zmodem path and quit.",
       "\"korvane-kit\" is no DOS name: LORD under DOS will not find it. Use a DOS name (or the emulator's short "
       "name)."},
      {"other\r\n", "", ""},
  };
  for (const auto& c : cases) {
    Machine m("doors/korvane-kit");
    const std::string game = "doors/korvane-kit/Korv1/";
    m.tree.Put(game + "Korvane.Cfg", OldConfig("C:\\LORD"));
    m.tree.Put(kList, c.list);
    auto end = RunUpgrade(m);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
    EXPECT_EQ(Trimmed(m.Row(4)), "All done!");
    EXPECT_EQ(Trimmed(m.Row(5)), "");
    int row = 6;
    if (!c.what_next.empty()) {
      EXPECT_EQ(Trimmed(m.Row(row++)), c.what_next) << c.list;
    }
    if (!c.note.empty()) {
      EXPECT_EQ(Trimmed(m.Row(row)) + " " + Trimmed(m.Row(row + 1)), c.note) << c.list;
      row += 2;
    }
    for (const std::string& line : BackupLines(m, 1, "doors/korvane-kit")) {
      EXPECT_EQ(Trimmed(m.Row(row++)), line) << c.list;
    }
    EXPECT_EQ(Trimmed(m.Row(row)), "") << c.list;
  }
}

}  // namespace

namespace {

// A 1.0 line in other capitals is rightly not converted: after "All done!"
// one line says how many such lines the run left for the sysop to edit,
// and in which list; none, no line.
TEST(UpgradeFlow, TheLinesLeftForTheSysopAreCountedAfterAllDone) {
  struct Case {
    const char* what;
    std::string list;               // LORD's list, for games 1 and 2 (C:\LORD)
    std::string list2;              // LORD2's, for game 3 (C:\LORD2)
    std::vector<std::string> rows;  // from row 6 on, before where the old files are
  } cases[] = {
      {"none",
       Crlf({OldLine(1), OldLine(2)}),
       Crlf({OldLine(3)}),
       {"LORD now calls Go-HOTK.Bat: run setup, set each game's Zmodem path and quit."}},
      {"one, no line converted",
       Crlf({"c:\\doors\\korv\\korvane /n* /e 1"}),
       "",
       {"Left to edit by hand: 1 line of 1.0 in other capitals, in C:\\LORD\\3rdparty.dat."}},
      {"one beside the 1.0 line",
       Crlf({OldLine(1), "C:\\DOORS\\KORV\\KORVANE /N* /E 1", "keep"}),
       "",
       {"LORD now calls Go-HOTK.Bat: run setup, set each game's Zmodem path and quit.",
        "Left to edit by hand: 1 line of 1.0 in other capitals, in C:\\LORD\\3rdparty.dat."}},
      {"three in two lists",
       Crlf({"c:\\doors\\korv\\korvane /n* /e 1", "C:\\DOORS\\KORV\\KORVANE /N* /E 2"}),
       Crlf({OldLine(3), "c:\\doors\\korv\\Korvane /N* /E 3"}),
       {"LORD now calls Go-HOTK.Bat: run setup, set each game's Zmodem path and quit.",
        "Left to edit by hand: 3 lines of 1.0 in other capitals, 2 in",
        "C:\\LORD\\3rdparty.dat and 1 in C:\\LORD2\\3rdparty.dat."}},
  };
  for (const auto& c : cases) {
    Machine m;
    m.tree.Put(GameRel(1) + "Korvane.Cfg", OldConfig("C:\\LORD"));
    m.tree.Put(GameRel(2) + "Korvane.Cfg", OldConfig("C:\\LORD"));
    m.tree.Put(GameRel(3) + "Korvane.Cfg", OldConfig("C:\\LORD2"));
    m.tree.Put(kList, c.list);
    m.tree.Put("LORD2/3rdparty.dat", c.list2);
    auto end = RunUpgrade(m);
    ASSERT_TRUE(end) << c.what;
    EXPECT_EQ(end->code, 0) << c.what;
    EXPECT_EQ(Trimmed(m.Row(4)), "All done!") << c.what;
    std::vector<std::string> rows = c.rows;
    for (const std::string& line : BackupLines(m)) rows.push_back(line);
    rows.push_back("");
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(Trimmed(m.Row(6 + static_cast<int>(i))), rows[i]) << c.what << ", row " << 6 + i;
    }
  }
}

}  // namespace
