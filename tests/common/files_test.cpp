// Existence tests, deletion, the program's directory and the lock files.
#include "kit/files.h"

#include <gtest/gtest.h>

#include "kit/frame.h"
#include "kit/text.h"
#include "machine.h"

namespace {

using namespace testing_support;
using namespace kit;

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() {
    m.tree.Put("LORD/3rdparty.dat", "list");
    m.tree.MakeDir("DOORS/KORV/Korv1");
  }
  Dos& dos() { return *m.dos; }
  Machine m;
};

TEST_F(FilesTest, ExistenceTests) {
  struct Case {
    const char* name;
    bool file;
    bool dir;
  } cases[] = {
      {"C:\\LORD\\3rdparty.dat", true, false},
      {"c:\\lord\\3RDPARTY.DAT", true, false},
      {"C:\\LORD", false, true},
      {"C:\\LORD\\", false, true},
      {"C:\\", false, true},
      {"", false, true},  // the root of the current drive
      {"Korv1", false, true},
      {"C:\\LORD\\*.dat", false, false},
      {"C:\\NONE\\3rdparty.dat", false, false},
      {"C:\\LORD\\3rdparty.dat\\", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileExists(dos(), c.name), c.file) << c.name;
    EXPECT_EQ(DirExists(dos(), c.name), c.dir) << c.name;
  }
}

// A name is never cut: one longer than DOS takes names nothing, not the
// name its first 79 characters would make.
TEST_F(FilesTest, NamesLongerThan79CharactersAreNeverCut) {
  const std::string deep = "C:\\" + std::string(70, 'D');  // 73 characters
  m.tree.MakeDir(std::string(70, 'D') + "/subdi");
  m.tree.Put(std::string(70, 'D') + "/abcde", "x");
  m.tree.Put(std::string(70, 'D') + "/abcdef", "x");
  EXPECT_TRUE(DirExists(dos(), deep + "\\subdi"));           // 79 characters
  EXPECT_TRUE(DirExists(dos(), deep + "\\subdi\\"));         // the same directory
  EXPECT_FALSE(DirExists(dos(), deep + "\\subdirectory"));   // not "...\subdi"
  EXPECT_TRUE(FileExists(dos(), deep + "\\abcde"));          // 79
  EXPECT_FALSE(FileExists(dos(), deep + "\\abcdef"));        // 80: too long for DOS
  auto end = m.Run([&](Dos& d) { AcquireLock(d, deep + "\\abcdef"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 3);
  EXPECT_FALSE(m.tree.Exists(std::string(70, 'D') + "/abcdeX"));
  end = m.Run([&](Dos& d) { DeleteIfExists(d, deep + "\\abcdef"); });
  EXPECT_FALSE(end);
  EXPECT_TRUE(m.tree.Exists(std::string(70, 'D') + "/abcde"));
  EXPECT_TRUE(m.tree.Exists(std::string(70, 'D') + "/abcdef"));
}

TEST_F(FilesTest, DeleteIfExists) {
  DeleteIfExists(dos(), "C:\\LORD\\none.dat");  // nothing there: nothing happens
  DeleteIfExists(dos(), "C:\\LORD\\3RDPARTY.DAT");
  EXPECT_FALSE(m.tree.Exists("LORD/3rdparty.dat"));

  m.tree.Put("LORD/Lognow.txt", "news");
  m.tree.SetReadOnly("LORD/Lognow.txt", true);
  auto end = m.Run([](Dos& d) { DeleteIfExists(d, "C:\\LORD\\Lognow.txt"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 5);
  EXPECT_TRUE(m.tree.Exists("LORD/Lognow.txt"));
}

TEST_F(FilesTest, ProgramDirAsReportedAndUpperCased) {
  Machine lower("doors/Igm");
  EXPECT_EQ(ProgramDir(*lower.dos), "C:\\doors\\Igm\\");
  EXPECT_EQ(ProgramDirUpper(*lower.dos), "C:\\DOORS\\IGM\\");
}

TEST(LockNameTest, LastCharacterBecomesX) {
  struct Case {
    const char* name;
    const char* lock;
  } cases[] = {{"3rdparty.dat", "3rdparty.daX"}, {"Korvane.Cfg", "Korvane.CfX"}, {"Lognow.txt", "Lognow.txX"},
               {"Temp.WWW", "Temp.WWX"},         {"Temp.www", "Temp.wwX"},       {"A", "X"},
               {"C:\\LORD\\3rdparty.dat", "C:\\LORD\\3rdparty.daX"}};
  for (const auto& c : cases) EXPECT_EQ(LockName(c.name).text(), c.lock);
}

TEST_F(FilesTest, AcquireLockWithoutALockCreatesItAtOnce) {
  AcquireLock(dos(), "C:\\LORD\\3rdparty.dat");
  EXPECT_EQ(m.tree.Get("LORD/3rdparty.daX"), "");
  EXPECT_EQ(m.clock.sleeps(), 0);
  ReleaseLock(dos(), "C:\\LORD\\3rdparty.dat");
  EXPECT_FALSE(m.tree.Exists("LORD/3rdparty.daX"));
  ReleaseLock(dos(), "C:\\LORD\\3rdparty.dat");  // not there: nothing happens
}

// The wait is counted from its own start, on a clock that never wraps: it
// ends 55 ticks (about 3 s) after it began, sleeping between its looks.
TEST_F(FilesTest, AStaleLockIsBrokenAfter55Ticks) {
  m.tree.Put("LORD/3RDPARTY.DAX", "");
  AcquireLock(dos(), "C:\\LORD\\3rdparty.dat");
  EXPECT_FALSE(m.tree.Exists("LORD/3RDPARTY.DAX"));
  EXPECT_EQ(m.tree.Get("LORD/3rdparty.daX"), "");  // a fresh lock of our own
  EXPECT_GE(m.clock.slept_ms(), 3000u);
  EXPECT_LE(m.clock.slept_ms(), 3100u);
  EXPECT_GT(m.clock.sleeps(), 10);
}

TEST_F(FilesTest, LockInAMissingDirectoryIsARuntimeError) {
  auto end = m.Run([](Dos& d) { AcquireLock(d, "C:\\NONE\\Korvane.Cfg"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 3);
  EXPECT_EQ(end->text.substr(0, 21), "Runtime error 003 at ");
}

TEST_F(FilesTest, RequireFile) {
  EXPECT_TRUE(RequireFile(dos(), "C:\\LORD\\3rdparty.dat"));
  EXPECT_TRUE(m.tree.Exists("LORD/3rdparty.daX"));

  m.dos->con().GotoXY(4, 6);
  auto end = m.Run([](Dos& d) { RequireFile(d, "C:\\LORD\\Lognow.txt"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(end->text, "");
  EXPECT_EQ(m.Text(4, 6, 40), "File C:\\LORD\\Lognow.txt not found error.");
  EXPECT_FALSE(m.tree.Exists("LORD/Lognow.txX"));
}

TEST(RuntimeErrorTest, LineFormat) {
  EXPECT_EQ(platform::RuntimeErrorLine(platform::DosError::kFileNotFound, {0x0001, 0x02A4}), "Runtime error 002 at 0001:02A4.\r\n");
  EXPECT_EQ(platform::RuntimeErrorLine(platform::DosError::kGeneralFailure, {0xBEEF, 0x0010}), "Runtime error 162 at BEEF:0010.\r\n");
  // Each place has a pair of its own: the file's number in the build's
  // list of source files, the line and the step of a shared routine.
  auto here = std::source_location::current();
  auto there = std::source_location::current();
  EXPECT_NE(platform::PlaceOf(here).offset, platform::PlaceOf(there).offset);
  EXPECT_EQ(platform::PlaceOf(here).segment, platform::PlaceOf(there).segment);
  EXPECT_NE(platform::PlaceOf(here).segment, 0xFFFF);  // the file is in the list
  EXPECT_NE(platform::PlaceOf(here, 1).offset, platform::PlaceOf(here, 2).offset);
  EXPECT_EQ(platform::PlaceOf(here, 1).offset & 0xFFF, here.line());
}

TEST(TextTest, NumbersUpperCaseAndJoins) {
  EXPECT_EQ(NumberText(0), "0");
  EXPECT_EQ(NumberText(255), "255");
  EXPECT_EQ(NumberText(-1), "-1");
  EXPECT_EQ(UpperText(""), "");
  EXPECT_EQ(UpperText("Set Me!"), "SET ME!");
  EXPECT_EQ(UpperText("c:\\\x82\x84z"), "C:\\\x82\x84Z");  // é and ä stay
  EXPECT_EQ(JoinPath("C:\\LORD", "Lognow.txt"), "C:\\LORD\\Lognow.txt");
  EXPECT_EQ(JoinPath("C:\\LORD\\", "Lognow.txt"), "C:\\LORD\\Lognow.txt");
  EXPECT_EQ(JoinPath("C:", "Lognow.txt"), "C:\\Lognow.txt");
}

TEST(FrameTest, DrawFrameCoversRows1To24) {
  Machine m;
  platform::Console& con = m.dos->con();
  con.GotoXY(1, 25);
  con.TextColor(4);
  con.Write("row 25");
  DrawFrame(con);
  EXPECT_EQ(m.Row(1), "\xC9" + std::string(78, '\xCD') + "\xBB");
  for (int y = 2; y <= 23; ++y) EXPECT_EQ(m.Row(y), "\xBA" + std::string(78, ' ') + "\xBA") << y;
  EXPECT_EQ(m.Row(24), "\xC8" + std::string(78, '\xCD') + "\xBC");
  EXPECT_EQ(m.Text(1, 25, 6), "row 25");
  EXPECT_EQ(m.At(1, 25).attr, 0x04);
  EXPECT_EQ(m.At(40, 12).attr, 0x1F);
  EXPECT_EQ(con.WhereX(), 2);
  EXPECT_EQ(con.WhereY(), 2);
  con.Write("x");
  EXPECT_EQ(m.At(2, 2), (platform::Cell{'x', 0x1F}));
}

}  // namespace
