// The player file of one game: 325-byte records become 327-byte ones.
#include "upgrade/convert_players.h"

#include <gtest/gtest.h>

#include "upgrade_files.h"

namespace {

using namespace testing_support;
using namespace upgrade_testing;

const std::string kOld = GameRel(3) + "Players.Krv";
const std::string kNew = GameRel(3) + "Player.Krv";

std::optional<ProgramEnded> Convert(Machine& m) {
  return m.Run([](platform::Dos& d) { upgrade::ConvertPlayers(d, 3); });
}

TEST(ConvertPlayers, EveryFieldMovesToItsNewPlace) {
  const std::string fifty(50, 'N'), sixty = std::string(50, 'S') + "0123456789";
  const Player players[] = {
      {.name = "", .small = 0, .text = "", .seed = 1},
      {.name = "Gorbash", .small = 1, .text = "x", .seed = 20},
      {.name = fifty, .small = 127, .text = std::string(255, 'T'), .seed = 40},
      {.name = sixty, .name_length = 60, .small = 128, .seed = 60},  // cut to 50
      {.name = fifty, .name_length = 255, .small = 200, .seed = 80},
      {.name = "Last", .small = 255, .seed = 100},
  };
  std::string before, after;
  for (const Player& p : players) {
    before += OldPlayer(p);
    after += NewPlayer(p);
  }
  ASSERT_EQ(before.size(), 6 * 325u);
  ASSERT_EQ(after.size(), 6 * 327u);

  Machine m;
  m.tree.Put(kOld, before);
  m.tree.Put(kNew, "an older 1.5 file that is replaced");
  EXPECT_FALSE(Convert(m));
  const std::string out = m.tree.Get(kNew);
  EXPECT_EQ(out, after);
  // The points of the layout, spelled out for the record of value 200.
  const std::string rec = out.substr(4 * 327, 327);
  EXPECT_EQ(static_cast<uint8_t>(rec[0]), 50);
  EXPECT_EQ(static_cast<uint8_t>(rec[61]), 200);
  EXPECT_EQ(rec[62], '\0');
  EXPECT_EQ(rec[326], '\0');
  EXPECT_FALSE(m.tree.Exists(kOld));
  EXPECT_FALSE(m.tree.Exists(GameRel(3) + "NewPlay.Krv"));
}

TEST(ConvertPlayers, AnEmptyFileGivesAnEmptyFile) {
  Machine m;
  m.tree.Put(kOld, "");
  EXPECT_FALSE(Convert(m));
  EXPECT_EQ(m.tree.Get(kNew), "");
  EXPECT_FALSE(m.tree.Exists(kOld));
  EXPECT_FALSE(m.tree.Exists(GameRel(3) + "NewPlay.Krv"));
}

}  // namespace
