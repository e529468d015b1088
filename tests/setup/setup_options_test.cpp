// The Setup Options screen: editing, completing and saving the three fields.
#include <gtest/gtest.h>

#include "setup/config.h"
#include "setup/setup_options.h"
#include "setup_fixture.h"

namespace setup_test {
namespace {

const std::string kCfg = kGame1Dir + "Korvane.Cfg";       // a configuration that stands
const std::string kFirstCfg = kGame1Dir + "KORVANE.CFG";  // the first one setup saves

// Types the three fields, each ended with Enter; "" keeps the shown value.
void TypeFields(Machine& m, const std::string& gsz, const std::string& lord, const std::string& sysop) {
  for (const std::string* f : {&gsz, &lord, &sysop}) {
    m.term.Type(*f);
    m.term.Push(key::kEnter);
  }
}

TEST_F(SetupTest, EnterAtEachFieldSavesTheDefaultsUpperCased) {
  TypeFields(m, "", "", "");
  bool done = false;
  SetupOptions(s, done);
  EXPECT_TRUE(done);
  std::string bytes = m.tree.Get(kFirstCfg);
  ASSERT_EQ(bytes.size(), 1033u);
  EXPECT_EQ(s.config.GszPath(), "SET ME!");
  EXPECT_EQ(s.config.LordPath(), "C:\\LORD\\");
  EXPECT_EQ(s.config.SysopName(), "YOUR NAME HERE");
  EXPECT_EQ(bytes.substr(777, 8), "\x07SET ME!");

  const auto& first = AtKey(0);
  EXPECT_EQ(first.RowText(4).substr(4, 68), "Enter the path to GSZ.EXE Zmodem or compatible.  If not GSZ.EXE then");
  EXPECT_EQ(first.RowText(5).substr(4, 40), "include Filename AND extension:  Set Me!");
  EXPECT_EQ(first.At(5, 5).attr, 0x1F);
  EXPECT_EQ(first.At(38, 5).attr, 0x1A);
  EXPECT_EQ(first.x(), 38);
  EXPECT_EQ(AtKey(1).RowText(6).substr(4, 48), "Enter the path to your LORD directory:  C:\\Lord\\");
  EXPECT_EQ(AtKey(1).RowText(5).substr(37, 8), "SET ME! ");
  EXPECT_EQ(AtKey(2).RowText(7).substr(4, 39), "Enter the Sysop's name:  Your Name Here");
  EXPECT_EQ(AtKey(2).RowText(6).substr(44, 9), "C:\\LORD\\ ");
  EXPECT_EQ(m.Row(5), "\xBA" + std::string(78, ' ') + "\xBA");  // the frame drawn again
}

TEST_F(SetupTest, TypedValuesAreCompletedAndStored) {
  struct Case {
    const char* stored_gsz;
    const char* typed_gsz;
    const char* gsz;
    const char* stored_lord;
    const char* typed_lord;
    const char* lord;
  } cases[] = {
      {"Set Me!", "c:\\comm", "C:\\COMM\\GSZ.EXE", "C:\\Lord\\", "d:\\lord", "D:\\LORD\\"},
      {"Set Me!", "C:\\COMM\\", "C:\\COMM\\GSZ.EXE", "C:\\Lord\\", "D:\\LORD\\", "D:\\LORD\\"},
      {"Set Me!", "C:\\COMM\\DSZ.COM", "C:\\COMM\\DSZ.COM", "", "", "\\"},
      {"Set Me!", "C:\\COMM.V2\\BIN", "C:\\COMM.V2\\BIN", "x", "", "X\\"},
      {"", "", "\\GSZ.EXE", "C:\\Lord\\", "", "C:\\LORD\\"},
      {"Set Me!", "set me!", "SET ME!", "C:\\Lord\\", "", "C:\\LORD\\"},
  };
  for (const auto& c : cases) {
    Machine fresh;
    setup::State st(*fresh.dos);
    ComputeGameDir(st);
    EnsureGameDir(st);
    fresh.tree.Put(kCfg, ConfigBytes(c.stored_lord, "Sysop", c.stored_gsz));
    TypeFields(fresh, c.typed_gsz, c.typed_lord, "joe");
    bool done = false;
    SetupOptions(st, done);
    setup::State loaded(*fresh.dos);
    ComputeGameDir(loaded);
    LoadConfig(loaded);
    EXPECT_EQ(loaded.config.GszPath(), c.gsz) << c.typed_gsz;
    EXPECT_EQ(loaded.config.LordPath(), c.lord) << c.typed_lord;
    EXPECT_EQ(loaded.config.SysopName(), "JOE");
  }
}

TEST_F(SetupTest, EditFieldErasesTheOldValueFirst) {
  m.tree.Put(kCfg, ConfigBytes("C:\\A\\VERY\\LONG\\LORD\\PATH\\"));
  TypeFields(m, "", "e:\\l", "");
  bool done = false;
  SetupOptions(s, done);
  // While the new value is typed the old one is gone; afterwards the
  // completed value stands alone.
  EXPECT_EQ(AtKey(5).RowText(6).substr(44, 30), "e:\\l" + std::string(26, ' '));
  EXPECT_EQ(AtKey(6).RowText(6).substr(44, 30), "E:\\L\\" + std::string(25, ' '));
}

TEST_F(SetupTest, TheKeyThatEndsTheWaitIsTheFirstOfTheLine) {
  std::string typed(130, 'w');
  m.term.Type(typed);
  m.term.Keys({key::kEnter, key::kEnter, key::kEnter});
  bool done = false;
  SetupOptions(s, done);
  // The first "w" ended the wait and is the first character; the 127th
  // and later are ignored.
  EXPECT_EQ(s.config.GszPath(), std::string(126, 'W') + "\\GSZ.EXE");
}

}  // namespace
}  // namespace setup_test
