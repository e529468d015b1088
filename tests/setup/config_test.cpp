// The configuration record and its file.
#include <gtest/gtest.h>

#include "setup/config.h"
#include "setup_fixture.h"

namespace setup_test {
namespace {

const std::string kCfg = kGame1Dir + "Korvane.Cfg";       // a configuration that stands
const std::string kFirstCfg = kGame1Dir + "KORVANE.CFG";  // the first one setup saves
const std::string kCfgLock = kGame1Dir + "KORVANE.CFX";

TEST_F(SetupTest, DefaultsAreSavedAsOneRecord) {
  s.config.bytes.fill(0xEE);
  SetConfigDefaults(s);
  SaveConfig(s);
  std::string bytes = m.tree.Get(kFirstCfg);
  ASSERT_EQ(bytes.size(), 1033u);
  EXPECT_EQ(bytes.substr(0, 9),
            "\x08"
            "C:\\Lord\\");
  EXPECT_EQ(bytes.substr(256, 15), "\x0EYour Name Here");
  EXPECT_EQ(bytes.substr(512, 10), std::string(10, '\0'));
  EXPECT_EQ(bytes.substr(522, 255), std::string(255, '\xEE'));  // left as they were in memory
  EXPECT_EQ(bytes.substr(777, 8), "\x07Set Me!");
  EXPECT_FALSE(m.tree.Exists(kCfgLock));
  EXPECT_EQ(NewFilesIn(m.tree), std::vector<std::string>{});
}

TEST_F(SetupTest, ALongerFileIsLoadedFromItsFirstRecordAndSavedAsOne) {
  std::string stored = ConfigBytes("E:\\L\\", "ME", "Z.EXE", 0x5A);
  m.tree.Put(kCfg, stored + "trailing bytes");
  LoadConfig(s);
  EXPECT_EQ(s.config.LordPath(), "E:\\L\\");
  EXPECT_EQ(s.config.SysopName(), "ME");
  SaveConfig(s);
  EXPECT_EQ(m.tree.Get(kCfg), stored);
}

TEST_F(SetupTest, EmptyTextFieldsLoadAsEmptyTexts) {
  m.tree.Put(kCfg, ConfigBytes("", "", ""));
  LoadConfig(s);
  EXPECT_EQ(s.config.LordPath(), "");
  EXPECT_EQ(s.config.GszPath(), "");
}

// A 1.0 configuration (777 bytes) in another game: the Setup Options screen
// starts from the defaults, and the file stays as it is until the save.
TEST_F(SetupTest, AShortFileGivesTheDefaultsAndStaysUntilTheSave) {
  std::string old(777, '\0');
  old[0] = 3;
  old.replace(1, 3, "C:\\");
  for (int i = 522; i < 777; ++i) old[i] = static_cast<char>(i);
  m.tree.Put(kCfg, old);
  s.config.bytes.fill(0);
  LoadConfigOrDefaults(s);
  EXPECT_EQ(s.config.LordPath(), "C:\\Lord\\");
  EXPECT_EQ(s.config.GszPath(), "Set Me!");
  EXPECT_EQ(m.tree.Get(kCfg), old);
  // The bytes the failed read delivered stay behind the defaults.
  EXPECT_EQ(s.config.bytes[600], static_cast<uint8_t>(600 & 0xFF));
  EXPECT_FALSE(m.tree.Exists(kCfgLock));
  SaveConfig(s);
  EXPECT_EQ(m.tree.Get(kCfg).size(), 1033u);
}

TEST_F(SetupTest, ConfigFileFailures) {
  m.tree.Put(kCfg, ConfigBytes("C:\\LORD\\"));
  m.tree.SetReadOnly(kCfg, true);
  auto end = m.Run([&](platform::Dos&) { LoadConfigOrDefaults(s); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 5);                // opened for reading and writing
  EXPECT_FALSE(m.tree.Exists(kCfgLock));  // given back on the way out

  end = m.Run([&](platform::Dos&) { SaveConfig(s); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 5);
  EXPECT_EQ(m.tree.Get(kCfg), ConfigBytes("C:\\LORD\\"));
}

}  // namespace
}  // namespace setup_test
