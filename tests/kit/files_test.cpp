// Existence tests, deletion, the program's directory and the lock files.
#include "kit/files.h"
#include "kit/locks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>

#include "kit/frame.h"
#include "kit/rewrite.h"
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
  EXPECT_TRUE(DirExists(dos(), deep + "\\subdi"));          // 79 characters
  EXPECT_TRUE(DirExists(dos(), deep + "\\subdi\\"));        // the same directory
  EXPECT_FALSE(DirExists(dos(), deep + "\\subdirectory"));  // not "...\subdi"
  EXPECT_TRUE(FileExists(dos(), deep + "\\abcde"));         // 79
  EXPECT_FALSE(FileExists(dos(), deep + "\\abcdef"));       // 80: too long for DOS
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
  } cases[] = {{"3rdparty.dat", "3rdparty.daX"},
               {"Korvane.Cfg", "Korvane.CfX"},
               {"Lognow.txt", "Lognow.txX"},
               {"Temp.WWW", "Temp.WWX"},
               {"Temp.www", "Temp.wwX"},
               {"A", "X"},
               {"C:\\LORD\\3rdparty.dat", "C:\\LORD\\3rdparty.daX"}};
  for (const auto& c : cases) EXPECT_EQ(LockName(c.name).text(), c.lock);
}

TEST_F(FilesTest, AcquireLockWithoutALockCreatesItAtOnce) {
  AcquireLock(dos(), "C:\\LORD\\3rdparty.dat");
  EXPECT_EQ(m.tree.Get("LORD/3RDPARTY.DAX"),
            "HOTK lock: setup, process " + std::to_string(m.fs.ProcessId()) + " on testhost\r\n");
  EXPECT_EQ(m.clock.sleeps(), 0);
  ReleaseLock(dos(), "C:\\LORD\\3rdparty.dat");
  EXPECT_FALSE(m.tree.Exists("LORD/3RDPARTY.DAX"));
  ReleaseLock(dos(), "C:\\LORD\\3rdparty.dat");  // not there: nothing happens
}

// How long a wait lasts depends on who holds the lock: a holder of the kit
// that lives is waited for, one that has ended is not; another program's
// lock (an empty file) is broken when that very file has stood for 55
// ticks, counted from the first look that saw it, on a clock that never
// wraps.
TEST_F(FilesTest, WhoHoldsALockDecidesTheWait) {
  const std::string kLock = "LORD/3RDPARTY.DAX";  // as DOS names it, ours too
  std::optional<HeldFile> foreign;                // another program's host lock on its lock file
  const auto held_by_another = [&](const std::string& content, bool before_boot, bool shared = false) {
    return [&, content, before_boot, shared](Machine& m, Machine&) {
      m.tree.Put(kLock, content);
      foreign.emplace(m.tree.Path(kLock), shared);
      if (before_boot) {
        platform::HostStat st;
        ASSERT_EQ(m.fs.Lstat(m.tree.Path(kLock), &st), 0);
        m.fs.set_boot_time(st.ctime_ns + 1);
      }
    };
  };
  const auto lets_go = [&](Machine&, Machine&) { foreign->RemoveAndLetGo(); };
  struct Case {
    const char* what;
    std::function<void(Machine&, Machine& holder)> plant;
    uint64_t min_ms, max_ms;
    std::function<void(Machine&, Machine& holder)> at_sleep_20 = {};
  } cases[] = {
      {"another program's lock with its own text, held by it, which lets go after 20 looks",
       held_by_another("LORDCFG.EXE node 3\r\n", false), 20 * 50, 20 * 50 + 100, lets_go},
      {"another program's empty lock, held shared", held_by_another("", false, true), 20 * 50, 20 * 50 + 100, lets_go},
      {"a held lock from before this machine started, on a disk that another machine shares",
       held_by_another("LORDCFG.EXE node 3\r\n", true), 20 * 50, 20 * 50 + 100, lets_go},
      {"a lock of the kit held by a run in another container, whose number is nobody's here",
       held_by_another("HOTK lock: setup, process 3999999999 on elsewhere\r\n", false), 20 * 50, 20 * 50 + 100,
       lets_go},
      {"another program's lock in another case, left behind",
       [&](Machine& m, Machine&) { m.tree.Put("LORD/3rdparty.daX", ""); }, 3000, 3100},
      {"another program's lock taken anew while we wait", [&](Machine& m, Machine&) { m.tree.Put(kLock, ""); },
       20 * 50 + 3000, 20 * 50 + 3100,
       [&](Machine& m, Machine&) {
         m.tree.Put("LORD/new", "");  // a file of another inode, for the new lock
         std::filesystem::rename(m.tree.Path("LORD/new"), m.tree.Path(kLock));
       }},
      {"a lock of the kit whose holder has ended",
       [&](Machine& m, Machine&) { m.tree.Put(kLock, "HOTK lock: upgrade, process 99999 on testhost\r\n"); }, 0, 0},
      {"another program's lock from before the machine started",
       [&](Machine& m, Machine&) {
         m.tree.Put(kLock, "");
         platform::HostStat st;
         ASSERT_EQ(m.fs.Lstat(m.tree.Path(kLock), &st), 0);
         m.fs.set_boot_time(st.ctime_ns + 1);
       },
       0, 0},
      {"a live holder of the kit, who lets go after 20 looks",
       [&](Machine&, Machine& holder) { ASSERT_EQ(holder.dos->locks().Take("C:\\LORD\\3rdparty.daX"), DosError::kOk); },
       20 * 50, 20 * 50 + 100,
       [&](Machine&, Machine& holder) {
         ASSERT_EQ(holder.dos->locks().Give("C:\\LORD\\3rdparty.daX"), DosError::kOk);
       }},
  };
  for (const auto& c : cases) {
    Machine m;
    Machine holder(m);
    m.tree.Put("LORD/3rdparty.dat", "list");
    foreign.reset();
    c.plant(m, holder);
    m.clock.on_sleep = [&] {
      if (m.clock.sleeps() == 20 && c.at_sleep_20) c.at_sleep_20(m, holder);
    };
    AcquireLock(*m.dos, "C:\\LORD\\3rdparty.dat");
    EXPECT_GE(m.clock.slept_ms(), c.min_ms) << c.what;
    EXPECT_LE(m.clock.slept_ms(), c.max_ms) << c.what;
    EXPECT_TRUE(m.tree.Get(kLock).starts_with("HOTK lock: setup, process " + std::to_string(m.fs.ProcessId())))
        << c.what << ": a lock of our own";
    std::vector<std::string> locks;
    for (const auto& [rel, bytes] : m.tree.Files()) {
      if (rel.starts_with("LORD/3") && rel != "LORD/3rdparty.dat") locks.push_back(rel);
    }
    EXPECT_EQ(locks, std::vector<std::string>{kLock}) << c.what;
  }
}

// A lock never stands beside its twin: another program that makes its lock
// in the second after this one looked, on a file system whose times tick
// in whole seconds, or at the very moment this one makes its own, holds
// the lock, whether it spells it in another case ("3rdparty.daX", as runs
// of the kit named it before they took DOS's names) or as DOS does
// ("3RDPARTY.DAX", the name this one makes too). It is waited for as any
// other program's lock, and broken only when it has stood 55 ticks.
TEST(LockTwinTest, ALockIsNeverTakenBesideItsTwin) {
  struct Case {
    const char* what;
    bool whole_seconds;
    bool at_the_create;  // made while this program makes its own, else after its look
  } cases[] = {
      {"made after the look, times in whole seconds", true, false},
      {"made after the look", false, false},
      {"made at the moment of the create", false, true},
      {"made at the moment of the create, times in whole seconds", true, true},
  };
  for (const std::string other : {"LORD/3rdparty.daX", "LORD/3RDPARTY.DAX"}) {
    for (const Case& c : cases) {
      const std::string where = other + " " + c.what;
      Machine m;
      m.tree.Put("LORD/3rdparty.dat", "list");
      if (c.whole_seconds) m.fs.TickInWholeSeconds();
      EXPECT_FALSE(FileExists(*m.dos, "C:\\LORD\\3rdparty.daX")) << where;
      if (c.at_the_create) {
        m.fs.on_op = [&](const std::string& op, const std::string& path) {
          if (op == "link" && path.ends_with("/3RDPARTY.DAX") && m.clock.sleeps() == 0 && !m.tree.Exists(other)) {
            m.tree.Put(other, "");
          }
        };
      } else {
        m.tree.Put(other, "");
      }
      std::vector<std::string> at_first_sleep;
      m.clock.on_sleep = [&] {
        if (m.clock.sleeps() != 1) return;
        for (const auto& [rel, bytes] : m.tree.Files()) {
          if (rel.starts_with("LORD/") && rel.ends_with("X")) at_first_sleep.push_back(rel);
        }
      };
      AcquireLock(*m.dos, "C:\\LORD\\3rdparty.dat");
      EXPECT_EQ(at_first_sleep, std::vector<std::string>{other}) << where << ": the other's alone";
      EXPECT_GE(m.clock.slept_ms(), 3000u) << where;
      EXPECT_LE(m.clock.slept_ms(), 3100u) << where;
      std::vector<std::string> locks;
      for (const auto& [rel, bytes] : m.tree.Files()) {
        if (rel.starts_with("LORD/") && rel != "LORD/3rdparty.dat") locks.push_back(rel);
      }
      EXPECT_EQ(locks, std::vector<std::string>{"LORD/3RDPARTY.DAX"}) << where << ": ours alone, once broken";
      EXPECT_TRUE(m.tree.Get("LORD/3RDPARTY.DAX").starts_with("HOTK lock: setup, process ")) << where;
      m.fs.on_op = nullptr;
    }
  }
}

// A twin that appears beside a lock this program holds, after its own look
// (another program made the lock in another case, and believes it holds
// it), keeps the rewrite from its place at the last look before the
// rename: nothing changes, only this program's own lock file goes, the
// other's stays, and the note names it as live.
TEST(LockTwinTest, ATwinThatAppearsUnderTheLockChangesNothing) {
  Machine m;
  m.tree.Put("LORD/3rdparty.dat", "other\r\n");
  m.tree.MakeDir("DOORS/KORV/Korv1");
  std::string twin;
  m.fs.on_op = [&](const std::string& op, const std::string&) {
    if (op != "sync" || !twin.empty()) return;
    for (const auto& e : std::filesystem::directory_iterator(m.tree.Path("LORD"))) {
      std::string name = e.path().filename();
      std::string lower = name;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (lower != "3rdparty.dax") continue;
      for (char& ch : name) ch = std::isupper(static_cast<unsigned char>(ch)) ? std::tolower(ch) : std::toupper(ch);
      twin = "LORD/" + name;
    }
    m.tree.Put(twin, "");
  };
  auto end = m.Run([&](platform::Dos& dos) {
    kit::RewriteFile(dos, kit::Rewrite{.target = "C:\\LORD\\3rdparty.dat", .locks = {"C:\\LORD\\3rdparty.dat"}},
                     [](kit::NewFile& out) {
                       out.WriteLn("new");
                       return true;
                     });
  });
  m.fs.on_op = nullptr;
  ASSERT_FALSE(twin.empty());
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 5);
  EXPECT_NE(OneLine(end->text).find("Another program took the lock C:\\LORD\\3rdparty.daX"), std::string::npos)
      << end->text;
  EXPECT_NE(OneLine(end->text).find("Nothing was changed, and its lock is left to it."), std::string::npos)
      << end->text;
  std::vector<std::pair<std::string, std::string>> expected = {{twin, ""}, {"LORD/3rdparty.dat", "other\r\n"}};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(m.tree.Files(), expected);
}

// A holder of the kit that lives keeps its lock however long it holds it:
// after about 3 s the bottom row says who holds it and how the wait ends,
// and Ctrl-C ends it, giving back what this program held meanwhile; the
// program ends with the bottom row as it was before the wait.
TEST_F(FilesTest, ALiveHolderIsWaitedForUntilCtrlC) {
  Machine holder(m);
  ASSERT_EQ(holder.dos->locks().Take("C:\\LORD\\3rdparty.daX"), DosError::kOk);
  const std::string held = m.tree.Get("LORD/3RDPARTY.DAX");
  ASSERT_TRUE(held.starts_with("HOTK lock: setup, process ")) << held;
  const std::string before = "What the bottom row showed" + std::string(54, ' ');
  std::string row_at_2s, row_at_4s;
  m.clock.on_sleep = [&] {
    if (m.clock.sleeps() == 40) row_at_2s = m.term.shown().RowText(25);
    if (m.clock.sleeps() == 80) row_at_4s = m.term.shown().RowText(25);
    if (m.clock.sleeps() == 2000) m.term.PressBreak();  // 100 s on
  };
  auto end = m.Run([](Dos& d) {
    d.con().WriteAt(1, 25, "What the bottom row showed");
    d.con().GotoXY(1, 10);
    AcquireLock(d, "C:\\LORD\\Lognow.txt");
    AcquireLock(d, "C:\\LORD\\3rdparty.dat");
  });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 255);
  EXPECT_EQ(m.clock.sleeps(), 2000);
  EXPECT_EQ(row_at_2s, before);
  EXPECT_EQ(m.term.shown().RowText(25), before);  // as the program ends
  EXPECT_EQ(m.term.shown().RowText(10).substr(0, 3), "^C ");
  // The whole name and the holder's machine would not fit in 79 columns.
  const std::string says =
      "Waiting for 3rdparty.daX (setup, process " + std::to_string(holder.fs.ProcessId()) + "). Ctrl-C ends the wait.";
  EXPECT_EQ(row_at_4s, says + std::string(80 - says.size(), ' '));
  EXPECT_EQ(m.tree.Get("LORD/3RDPARTY.DAX"), held);  // never broken
  EXPECT_FALSE(m.tree.Exists("LORD/LOGNOW.TXX"));    // given back on the way out
}

// Whoever holds the host's lock on a lock file is waited for, and the
// bottom row says who it is: a run of the kit as its lock says, another
// program by the first line of its lock ("LORDCFG.EXE node 3"), or
// "another program" when it holds an empty one. Ctrl-C ends the wait, and
// the lock is never broken.
TEST(LockWaitTest, TheBottomRowSaysWhoHoldsTheLock) {
  struct Case {
    const char* content;
    const char* who;
  } cases[] = {
      {"HOTK lock: upgrade, process 39 on bbs\r\n", "upgrade, process 39 on bbs"},
      {"LORDCFG.EXE node 3\r\nmore\r\n", "LORDCFG.EXE node 3"},
      {"", "another program"},
      {"\x1b]0;x\x07 node", "?]0;x? node"},
  };
  for (const Case& c : cases) {
    Machine m;
    m.tree.Put("LORD/3rdparty.daX", c.content);
    HeldFile holder(m.tree.Path("LORD/3rdparty.daX"));
    std::string row;
    m.clock.on_sleep = [&] {
      if (m.clock.sleeps() == 80) row = m.term.shown().RowText(25);
      if (m.clock.sleeps() == 100) m.term.PressBreak();
    };
    auto end = m.Run([](Dos& d) { AcquireLock(d, "C:\\LORD\\3rdparty.dat"); });
    ASSERT_TRUE(end) << c.who;
    EXPECT_EQ(end->code, 255) << c.who;
    EXPECT_TRUE(row.starts_with("Waiting for ")) << row;
    EXPECT_NE(row.find("3rdparty.daX (" + std::string(c.who) + "). Ctrl-C ends the wait."), std::string::npos) << row;
    EXPECT_EQ(m.tree.Get("LORD/3rdparty.daX"), c.content) << c.who;
  }
}

TEST_F(FilesTest, LockInAMissingDirectoryIsARuntimeError) {
  auto end = m.Run([](Dos& d) { AcquireLock(d, "C:\\NONE\\Korvane.Cfg"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 3);
  EXPECT_EQ(end->text.substr(0, 21), "Runtime error 003 at ");
}

TEST_F(FilesTest, RequireFile) {
  EXPECT_TRUE(RequireFile(dos(), "C:\\LORD\\3rdparty.dat"));
  EXPECT_TRUE(m.tree.Exists("LORD/3RDPARTY.DAX"));

  m.dos->con().GotoXY(4, 6);
  auto end = m.Run([](Dos& d) { RequireFile(d, "C:\\LORD\\Lognow.txt"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(end->text, "");
  EXPECT_EQ(m.Text(4, 6, 40), "File C:\\LORD\\Lognow.txt not found error.");
  EXPECT_FALSE(m.tree.Exists("LORD/LOGNOW.TXX"));
}

// A file noted as not found is told at the end only if it is still
// missing then: one made meanwhile, or two entries that answer to its
// name, need no word that it was not found.
TEST_F(FilesTest, AFileNotFoundIsNotedOnlyIfStillMissingAtTheEnd) {
  m.dos->con().GotoXY(1, 3);
  auto end = m.Run([&](Dos& d) {
    NoteNotFound(d, "LORD's news", "C:\\LORD\\Lognow.txt");
    NoteNotFound(d, "The file", "C:\\LORD\\Gone.txt");
    NoteNotFound(d, "The file", "C:\\LORD\\Twin.txt");
    m.tree.Put("LORD/Lognow.txt", "made by the run");
    m.tree.Put("LORD/TWIN.TXT", "");
    m.tree.Put("LORD/twin.txt", "");
    d.Exit(0);
  });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(m.Row(3).substr(0, 39), "The file C:\\LORD\\Gone.txt was not found");
  for (int y = 3; y <= 8; ++y) {
    EXPECT_EQ(m.Row(y).find("Lognow"), std::string::npos) << m.Row(y);
    EXPECT_EQ(m.Row(y).find("Twin"), std::string::npos) << m.Row(y);
  }
}

TEST(RuntimeErrorTest, LineFormat) {
  EXPECT_EQ(platform::RuntimeErrorLine(platform::DosError::kFileNotFound, {0x0001, 0x02A4}),
            "Runtime error 002 at 0001:02A4.\r\n");
  EXPECT_EQ(platform::RuntimeErrorLine(platform::DosError::kGeneralFailure, {0xBEEF, 0x0010}),
            "Runtime error 162 at BEEF:0010.\r\n");
  // Each place has a pair of its own: the file's number in the build's
  // list of the programs' source files, the line and the step of a shared
  // routine. A test's file is no program's: it has no number.
  auto here = std::source_location::current();
  auto there = std::source_location::current();
  EXPECT_NE(platform::PlaceOf(here).offset, platform::PlaceOf(there).offset);
  EXPECT_EQ(platform::PlaceOf(here).segment, 0xFFFF);
  EXPECT_NE(platform::PlaceOf(here, 1).offset, platform::PlaceOf(here, 2).offset);
  EXPECT_EQ(platform::PlaceOf(here, 1).offset & 0xFFF, here.line());
  Machine m;
  m.tree.Put("RO.DAT", "x");
  m.tree.SetReadOnly("RO.DAT", true);
  auto end = m.Run([](Dos& d) { DeleteIfExists(d, "C:\\RO.DAT"); });  // fails in the kit's own files
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->text.starts_with("Runtime error 005 at ")) << end->text;
  EXPECT_NE(end->text.substr(21, 4), "FFFF") << end->text;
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
