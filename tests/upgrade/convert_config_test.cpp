// The configuration of one game: 777-byte records become 1033-byte ones.
#include "upgrade/convert_config.h"

#include <gtest/gtest.h>

#include "kit/records.h"
#include "upgrade_files.h"

namespace {

using namespace testing_support;
using namespace upgrade_testing;

const std::string kCfg = GameRel(4) + "Korvane.Cfg";

std::optional<ProgramEnded> Convert(Machine& m) {
  return m.Run([](platform::Dos& d) { ConvertConfigAlone(d, 4); });
}

TEST(ConvertConfig, EveryRecordGetsGszPathAndKeepsItsBytes) {
  Machine m;
  // LordPath without and with a trailing backslash: neither is changed.
  const std::string r1 = OldConfig("C:\\LORD", "FIRST SYSOP", 3);
  const std::string r2 = OldConfig("D:\\GAMES\\LORD\\", "SECOND", 100);
  m.tree.Put(kCfg, r1 + r2);
  EXPECT_FALSE(Convert(m));

  const std::string out = m.tree.Get(kCfg);
  EXPECT_EQ(out, NewConfig(r1) + NewConfig(r2));
  ASSERT_EQ(out.size(), 2 * kit::ConfigRecord::kSize);
  kit::ConfigRecord rec;
  std::copy(out.begin() + 1033, out.end(), rec.bytes.begin());
  EXPECT_EQ(rec.LordPath(), "D:\\GAMES\\LORD\\");
  EXPECT_EQ(rec.SysopName(), "SECOND");
  EXPECT_EQ(rec.GszPath(), "Set Me!");
  EXPECT_FALSE(m.tree.Exists(GameRel(4) + "NewCfg.Krv"));
}

// Only a file that is a whole number of 1.5 records and not of 1.0
// records is taken as converted; it is not even opened.
TEST(ConvertConfig, ALayoutIsJudgedByTheFileSize) {
  const std::string old1 = OldConfig("C:\\LORD", "A", 1), old2 = OldConfig("C:\\LORD", "B", 2);
  struct Case {
    std::string before;
    std::string after;
    bool opened;  // whether the conversion did any file operation at all
  } cases[] = {
      {"", "", true},  // a whole number of both: an empty 1.0 file
      {old1, NewConfig(old1), true},
      {old1 + old2, NewConfig(old1) + NewConfig(old2), true},
      {NewConfig(old1), NewConfig(old1), false},
      {NewConfig(old1) + NewConfig(old2), NewConfig(old1) + NewConfig(old2), false},
  };
  for (const auto& c : cases) {
    Machine m;
    m.tree.Put(kCfg, c.before);
    EXPECT_FALSE(Convert(m)) << c.before.size();
    EXPECT_EQ(m.tree.Get(kCfg), c.after) << c.before.size();
    EXPECT_FALSE(m.tree.Exists(GameRel(4) + "NewCfg.Krv"));
    EXPECT_EQ(m.fs.count() > 0, c.opened) << c.before.size() << ": " << m.fs.count() << " operations";
  }
}

}  // namespace
