// The console: key reads, the line reader, Ctrl-Break and what is written
// after the screen.
#include "dos/console.h"

#include <algorithm>
#include <functional>
#include <source_location>

#include <gtest/gtest.h>

#include "kit/files.h"
#include "kit/locks.h"
#include "machine.h"

namespace {

using namespace testing_support;

TEST(ConsoleTest, TestingForAKeyDoesNotTakeIt) {
  Machine m;
  platform::Console& con = m.dos->con();
  EXPECT_FALSE(con.KeyPressed());
  m.term.Keys({'a', key::kUp});
  EXPECT_TRUE(con.KeyPressed());
  EXPECT_TRUE(con.KeyPressed());
  EXPECT_EQ(con.ReadKey(), 'a');
  con.WaitForKey();
  EXPECT_EQ(con.ReadKey(), 0);
  EXPECT_EQ(con.ReadKey(), 72);
}

TEST(ConsoleTest, TheScreenIsShownBeforeEachKeyWait) {
  Machine m;
  m.term.Keys({'x'});
  m.dos->con().GotoXY(3, 2);
  m.dos->con().Write("hello");
  m.dos->con().ReadKey();
  ASSERT_EQ(m.term.at_key().size(), 1u);
  EXPECT_EQ(m.term.at_key()[0].RowText(2).substr(2, 5), "hello");
}

std::string ReadLineWith(Machine& m, std::initializer_list<int> keys) {
  m.term.Keys(keys);
  return m.dos->con().ReadLine();
}

TEST(ConsoleTest, LineReaderEditing) {
  Machine m;
  platform::Console& con = m.dos->con();
  con.GotoXY(10, 5);
  EXPECT_EQ(ReadLineWith(m, {'a', 'b', 'c', key::kBackspace, 'd', 19, 'e', key::kEnter}), "abe");
  EXPECT_EQ(m.Text(10, 5, 6), "abe   ");
  EXPECT_EQ(con.WhereX(), 1);
  EXPECT_EQ(con.WhereY(), 6);
  // Esc and Ctrl-A clear the line; extended keys and other controls are ignored.
  EXPECT_EQ(ReadLineWith(m, {'x', 'y', key::kEsc, 'q', 1, 'z', key::kF1, key::kLeft, 26, 7, key::kEnter}), "z");
  // Ctrl-D copies one character of the previous line, Ctrl-F the rest.
  EXPECT_EQ(ReadLineWith(m, {'a', 'b', 'c', 'd', key::kEnter}), "abcd");
  EXPECT_EQ(ReadLineWith(m, {4, 'X', 6, key::kEnter}), "aXcd");
  EXPECT_EQ(ReadLineWith(m, {key::kEnter}), "");
}

TEST(ConsoleTest, LineReaderTakes126Characters) {
  Machine m;
  m.term.Type(std::string(130, 'k'));
  m.term.Push(key::kEnter);
  EXPECT_EQ(m.dos->con().ReadLine(), std::string(126, 'k'));
}

// What the program writes after its screen (Ctrl-C's "^C", the runtime
// error line that the sysop quotes) starts in column 1 of a row of its
// own, wherever the program left the cursor: a line end comes first when
// it is not in column 1. The text and the exit code stay as they are.
TEST(ConsoleTest, CaretCAndTheRuntimeErrorLineStartARowOfTheirOwn) {
  struct Place {
    int x, y;
    int row;       // the row "^C" and the runtime error line start on
    bool scrolls;  // the line end there scrolls the screen, as DOS's does
  } places[] = {{1, 3, 3, false}, {69, 7, 8, false}, {24, 3, 4, false}, {80, 25, 25, true}};
  for (const Place& p : places) {
    const std::string where = "cursor at " + std::to_string(p.x) + "," + std::to_string(p.y);
    {
      Machine m;
      m.term.Keys({'a', key::kBreak});
      auto end = m.Run([&](platform::Dos& dos) {
        dos.con().WriteAt(1, 25, "bottom");
        dos.con().GotoXY(p.x, p.y);
        dos.con().ReadKey();
        dos.con().ReadKey();
        dos.con().Write("never");
      });
      ASSERT_TRUE(end) << where;
      EXPECT_EQ(end->code, 255) << where;
      EXPECT_EQ(end->text, "") << where;
      // "^C" with its line end: the cursor in column 1 of the next row.
      EXPECT_EQ(m.term.shown().x(), 1) << where;
      EXPECT_EQ(m.term.shown().y(), std::min(p.row + 1, 25)) << where;
      EXPECT_EQ(m.term.shown().RowText(m.term.shown().y() - 1).substr(0, 3), "^C ") << where;
    }
    {
      Machine m;
      auto end = m.Run([&](platform::Dos& dos) {
        dos.con().WriteAt(1, 25, "bottom");
        dos.con().GotoXY(p.x, p.y);
        dos.Fail(platform::DosError::kAccessDenied, std::source_location::current());
      });
      ASSERT_TRUE(end) << where;
      EXPECT_EQ(end->code, 5) << where;
      EXPECT_TRUE(end->text.starts_with("Runtime error 005 at ")) << where << ": " << end->text;
      // The terminal's cursor, where the line is written, stands there.
      EXPECT_EQ(m.term.shown().x(), 1) << where;
      EXPECT_EQ(m.term.shown().y(), p.row) << where;
      EXPECT_EQ(m.term.shown().RowText(p.scrolls ? 24 : 25).substr(0, 6), "bottom") << where;
    }
  }
}

// A terminal that has gone away gives no key at all, never a made-up one
// (the byte 255): a key wait, a key test and a wait for a key all end the
// program as a hang-up does.
TEST(ConsoleTest, ATerminalThatGoesAwayEndsTheProgram) {
  const std::function<void(platform::Console&)> waits[] = {
      [](platform::Console& con) { con.ReadKey(); },
      [](platform::Console& con) { con.KeyPressed(); },
      [](platform::Console& con) { con.WaitForKey(); },
      [](platform::Console& con) { con.ReadLine(); },
  };
  for (const auto& wait : waits) {
    Machine m;
    m.term.Keys({'a', key::kHangUp});
    auto end = m.Run([&](platform::Dos& dos) {
      EXPECT_EQ(dos.con().ReadKey(), 'a');
      for (;;) wait(dos.con());  // the upgrade question's loop: it must not spin
    });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, platform::kHangUpExitCode);
    EXPECT_EQ(end->text, "");
  }
}

// A lock wait sleeps, so Ctrl-C is noticed while it waits.
TEST(ConsoleTest, CtrlBreakEndsALockWait) {
  Machine m;
  m.tree.Put("LORD/3rdparty.daX", "");
  m.clock.on_sleep = [&] {
    if (m.clock.sleeps() == 10) m.term.PressBreak();
  };
  auto end = m.Run([](platform::Dos& dos) { kit::AcquireLock(dos, "C:\\LORD\\3rdparty.dat"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 255);
  EXPECT_EQ(m.clock.sleeps(), 10);
}

}  // namespace
