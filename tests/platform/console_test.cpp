// The console: key reads, the line reader and Ctrl-Break.
#include "platform/console.h"

#include <functional>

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

TEST(ConsoleTest, CtrlBreakEndsTheProgramWithCaretC) {
  Machine m;
  m.term.Keys({'a', key::kBreak});
  auto end = m.Run([](platform::Dos& dos) {
    dos.con().GotoXY(1, 3);
    dos.con().ReadKey();
    dos.con().ReadKey();
    dos.con().Write("never");
  });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 255);
  EXPECT_EQ(end->text, "");
  EXPECT_EQ(m.Text(1, 3, 3), "^C ");
  EXPECT_EQ(m.dos->con().WhereY(), 4);
  EXPECT_EQ(m.term.shown().RowText(3).substr(0, 2), "^C");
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
