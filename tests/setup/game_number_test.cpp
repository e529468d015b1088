// The game number screen and the game directories.
#include <gtest/gtest.h>

#include "setup/game_dir.h"
#include "setup_fixture.h"

namespace setup_test {
namespace {

TEST_F(SetupTest, GameNumberKeys) {
  struct Case {
    uint8_t start;
    std::vector<int> keys;
    uint8_t result;
  } cases[] = {
      {255, {'+', key::kEnter}, 0},
      {0, {'-', key::kEnter}, 255},
      {250, {key::kPgUp, key::kEnter}, 4},
      {5, {key::kPgDn, key::kEnter}, 251},
      {0, {key::kPgUp, key::kEnter}, 10},
      {1, {key::kUp, key::kLeft, key::kDown, key::kEnter}, 2},  // Left adds, Down subtracts
      {1, {key::kRight, key::kEnter}, 0},
      {1, {'H', 'K', 'I', key::kEnter}, 13},  // H, K: +1; I: +10
      {20, {'M', 'P', 'Q', key::kEnter}, 8},  // M, P: -1; Q: -10
      {1, {'h', 'k', 'q', '1', key::kF1, key::kHome, key::kEnter}, 1},
      {1, {'+', '+', '+', key::kEsc}, 1},  // Esc drops the changes
      {7, {key::kEnter}, 7},
  };
  for (const auto& c : cases) {
    s.GameNumber = c.start;
    for (int k : c.keys) m.term.Push(k);
    setup::ChooseGameNumber(s.dos.con(), s.GameNumber);
    EXPECT_EQ(s.GameNumber, c.result) << int(c.start);
    EXPECT_EQ(m.term.keys_left(), 0u);
  }
}

TEST_F(SetupTest, GameNumberScreen) {
  s.GameNumber = 10;
  m.term.Keys({'-', 'x', key::kEnter});
  setup::ChooseGameNumber(s.dos.con(), s.GameNumber);
  const auto& first = AtKey(0);
  EXPECT_EQ(first.RowText(5).substr(4, 16), "Current Game: 10");
  EXPECT_EQ(first.RowText(7).substr(4, 68), "Use +/- Up/Down Left/Right PgUp/PgDown (basically, whatever you feel");
  EXPECT_EQ(first.RowText(8).substr(4, 56), "most comfortable with) to increase/decrease game number)");
  EXPECT_EQ(first.RowText(9).substr(4, 43), "Hit ENTER to accept the value, ESC to exit.");
  EXPECT_EQ(first.At(5, 5).attr, 0x1F);
  EXPECT_EQ(AtKey(1).RowText(5).substr(4, 20), "Current Game: 9     ");  // not 90
  EXPECT_EQ(AtKey(1).x(), 19);
  // Leaving draws the empty frame for the menu.
  EXPECT_EQ(m.Row(5), "\xBA" + std::string(78, ' ') + "\xBA");
}

TEST_F(SetupTest, GameDirFollowsTheNumber) {
  struct Case {
    const char* program;
    uint8_t number;
    const char* dir;
  } cases[] = {
      {"BBS/ADDON", 1, "C:\\BBS\\ADDON\\Korv1\\"},
      {"bbs/addon", 0, "C:\\BBS\\ADDON\\Korv0\\"},
      {"BBS/ADDON", 255, "C:\\BBS\\ADDON\\Korv255\\"},
  };
  for (const auto& c : cases) {
    Machine at(c.program);
    setup::State st(*at.dos);
    st.GameNumber = c.number;
    ComputeGameDir(st);
    EXPECT_EQ(st.GameDir, c.dir);
    EnsureGameDir(st);
    EXPECT_TRUE(at.tree.Exists(std::string(c.program) + "/KORV" + std::to_string(c.number)));  // as DOS names it
  }
}

// From the menu: "G", then a game whose directory is missing gets it; one
// whose name is taken by a file gets the message on row 2 of the menu.
TEST_F(SetupTest, ChoosingAGameFromTheMenu) {
  m.tree.Put("DOORS/KORV/Korv3", "a file in the way");
  auto end = RunSetup({'x', 'g', '+', key::kEnter, 'G', '+', key::kEnter, 'q', 'y'});
  ASSERT_TRUE(end);
  EXPECT_TRUE(m.tree.Exists("DOORS/KORV/KORV2"));
  EXPECT_EQ(RowAt(4, 5).substr(14, 54), "Use 'G' to change Game Number.  Current Game Number: 2");
  EXPECT_EQ(RowAt(7, 5).substr(14, 54), "Use 'G' to change Game Number.  Current Game Number: 3");
  EXPECT_EQ(RowAt(7, 2).substr(1, 46), "Could Not Create Directory C:\\DOORS\\KORV\\Korv3");
  EXPECT_NE(m.tree.Get("DOORS/KORV/GO-HOTK.BAT").find("CD C:\\Lord\\"), std::string::npos);
}

}  // namespace
}  // namespace setup_test
