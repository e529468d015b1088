// The player file of one game: 325-byte records become 327-byte ones.
#include "upgrade/convert_players.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "upgrade_files.h"

namespace {

using namespace testing_support;
using namespace upgrade_testing;

const std::string kOld = GameRel(3) + "Players.Krv";
const std::string kNew = GameRel(3) + "Player.Krv";  // a 1.5 file that stands
const std::string kMade = MadePlayers(3);            // the 1.5 file made where none stood

std::optional<ProgramEnded> Convert(Machine& m) {
  return m.Run([](platform::Dos& d) { ConvertPlayersAlone(d, 3); });
}

// A player of version 1.0 and the record version 1.5 makes of it, byte for
// byte, each field where the two layouts place it: the values differ from
// field to field, and junk stands behind both texts of the old record.
constexpr const char* kOldRecordHex =
    // 0: the name, 7 of at most 50 characters, then 43 bytes of junk
    "07 47 6f 72 62 61 73 68 cc cc cc cc cc cc cc cc "
    "cc cc cc cc cc cc cc cc cc cc cc cc cc cc cc cc "
    "cc cc cc cc cc cc cc cc cc cc cc cc cc cc cc cc "
    "cc cc cc "
    // 51 to 56: six 8-bit values
    "02 03 04 05 06 07 "
    // 57: a 32-bit value
    "0b 0c 0d 0e "
    // 61: the 8-bit value that version 1.5 widens, 200
    "c8 "
    // 62: a 32-bit value
    "15 16 17 18 "
    // 66: a 16-bit value
    "1f 20 "
    // 68: an 8-bit value
    "29 "
    // 69: the text, 11 of at most 255 characters, then 244 bytes of junk
    "0b 61 20 6c 6f 6e 67 20 74 61 6c 65 dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd "
    "dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd dd";
constexpr const char* kNewRecordHex =
    // 0: the name, its bytes behind it zero
    "07 47 6f 72 62 61 73 68 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 "
    // 51 to 56: the six 8-bit values, each in its place
    "02 03 04 05 06 07 "
    // 57: the 32-bit value
    "0b 0c 0d 0e "
    // 61: 200 as a 16-bit value, little-endian
    "c8 00 "
    // 63: the 32-bit value of 62
    "15 16 17 18 "
    // 67: the 16-bit value of 66
    "1f 20 "
    // 69: the 8-bit value of 68
    "29 "
    // 70: the text, its bytes behind it zero
    "0b 61 20 6c 6f 6e 67 20 74 61 6c 65 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    // 326: the byte new in 1.5
    "00";

std::string FromHex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i < hex.size(); ++i) {
    if (hex[i] == ' ') continue;
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    ++i;
  }
  return out;
}

// Where two files of records first differ: the record's number, or the
// sizes when one is the other's beginning.
std::string FirstDifference(const std::string& got, const std::string& want, size_t record_size) {
  const size_t n = std::min(got.size(), want.size());
  for (size_t at = 0; at < n; at += record_size) {
    if (got.compare(at, record_size, want, at, record_size) != 0) return "record " + std::to_string(at / record_size);
  }
  if (got.size() != want.size()) return std::to_string(got.size()) + " bytes, not " + std::to_string(want.size());
  return "none";
}

TEST(ConvertPlayers, ARecordOfEachLayoutByteForByte) {
  const std::string old_record = FromHex(kOldRecordHex), new_record = FromHex(kNewRecordHex);
  ASSERT_EQ(old_record.size(), 325u);
  ASSERT_EQ(new_record.size(), 327u);

  std::string to(327, '\xEE');  // whatever the conversion does not write stays EE
  upgrade::ConvertPlayerBytes(reinterpret_cast<const uint8_t*>(old_record.data()),
                              reinterpret_cast<uint8_t*>(to.data()));
  EXPECT_EQ(to, new_record);
  // The records the other tests build, for the player that is spelled out here.
  EXPECT_EQ(OldPlayer(Player{}), old_record);
  EXPECT_EQ(NewPlayer(Player{}), new_record);

  Machine m;
  m.tree.Put(kOld, old_record);
  EXPECT_FALSE(Convert(m));
  EXPECT_EQ(m.tree.Get(kMade), new_record);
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

// The records are read 1024 at a time: at the edges of those reads, and
// past them, no record is lost, doubled or moved.
TEST(ConvertPlayers, EveryRecordOnceAcrossTheReadsOfManyRecords) {
  for (int count : {1023, 1024, 1025, 2048, 2049}) {
    std::string before, after;
    for (int i = 0; i < count; ++i) {
      const Player p{.name = "Player " + std::to_string(i),
                     .small = static_cast<uint8_t>(i),
                     .text = "tale " + std::to_string(count - i),
                     .seed = i};
      before += OldPlayer(p);
      after += NewPlayer(p);
    }
    Machine m;
    m.tree.Put(kOld, before);
    EXPECT_FALSE(Convert(m)) << count;
    const std::string out = m.tree.Get(kMade);
    EXPECT_TRUE(out == after) << count << " records; the first that differs: " << FirstDifference(out, after, 327);
    EXPECT_FALSE(m.tree.Exists(kOld)) << count;
  }
}

TEST(ConvertPlayers, AnEmptyFileGivesAnEmptyFile) {
  Machine m;
  m.tree.Put(kOld, "");
  EXPECT_FALSE(Convert(m));
  EXPECT_EQ(m.tree.Get(kMade), "");
  EXPECT_FALSE(m.tree.Exists(kOld));
  EXPECT_FALSE(m.tree.Exists(GameRel(3) + "NewPlay.Krv"));
}

}  // namespace
