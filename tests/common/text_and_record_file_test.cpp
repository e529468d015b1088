// Text files and record files on real files.
#include <cstring>

#include <gtest/gtest.h>

#include "kit/record_file.h"
#include "kit/text_file.h"
#include "machine.h"

namespace {

using namespace testing_support;
using kit::LineRule;
using platform::Dos;

std::vector<std::string> ReadAll(Machine& m, const std::string& bytes, LineRule rule) {
  m.tree.Put("f.txt", bytes);
  kit::TextFile f(*m.dos, "C:\\f.txt", rule);
  f.Reset();
  std::vector<std::string> lines;
  while (!f.Eof()) lines.push_back(f.ReadLn());
  f.Close();
  return lines;
}

TEST(TextFileTest, ReadingLines) {
  using V = std::vector<std::string>;
  const std::string long_line(300, 'L');
  struct Case {
    std::string bytes;
    V dos;
    V whole;
  } cases[] = {
      {"", {}, {}},
      {"\r\n", {""}, {""}},
      {"a\r\nb\r\n", {"a", "b"}, {"a", "b"}},
      {"a\rb", {"a", "b"}, {"a", "b"}},           // CR alone, and a last line without an end
      {"a\nb\n", {"a\nb\n"}, {"a", "b"}},         // LF alone: a character, or a line end
      {"a\r\n\x1a" "b\r\n", {"a"}, {"a"}},        // nothing after a Ctrl-Z
      {"a\x1a", {"a"}, {"a"}},
      {"\r\n\r\n", {"", ""}, {"", ""}},
      {"a\n\rb", {"a\n", "b"}, {"a", "", "b"}},
      {long_line + "\r\nx", {std::string(255, 'L'), "x"}, {long_line, "x"}},
  };
  Machine m;
  for (const auto& c : cases) {
    EXPECT_EQ(ReadAll(m, c.bytes, LineRule::kDos), c.dos) << c.bytes;
    EXPECT_EQ(ReadAll(m, c.bytes, LineRule::kWhole), c.whole) << c.bytes;
  }
}

TEST(TextFileTest, WritingLinesAndWrongModes) {
  Machine m;
  kit::TextFile f(*m.dos, "C:\\out.txt");
  f.Rewrite();
  f.WriteLn("one");
  f.Write("two");
  f.WriteLn("");
  f.WriteLn(std::string(200, 'x'));
  f.Close();
  EXPECT_EQ(m.tree.Get("out.txt"), "one\r\ntwo\r\n" + std::string(200, 'x') + "\r\n");

  auto end = m.Run([](Dos& d) {
    kit::TextFile in(d, "C:\\out.txt");
    in.Reset();
    in.WriteLn("no");
  });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 105);
  end = m.Run([](Dos& d) {
    kit::TextFile in(d, "C:\\none.txt");
    in.Reset();
  });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 2);
}

// Text waiting in the buffer of a program that ends is lost: the file holds
// only the whole blocks written so far.
TEST(TextFileTest, BufferedTextIsLostWhenTheProgramEnds) {
  Machine m;
  {
    kit::TextFile f(*m.dos, "C:\\out.txt");
    f.Rewrite();
    f.Write(std::string(200, 'a'));
  }
  EXPECT_EQ(m.tree.Get("out.txt"), std::string(128, 'a'));
}

TEST(RecordFileTest, RecordsEndOfFileAndShortReads) {
  Machine m;
  m.tree.Put("r.dat", "abcdefgh" "ij");
  kit::RecordFile f(*m.dos, "C:\\R.DAT", 4);
  f.Reset();
  char rec[4];
  EXPECT_FALSE(f.Eof());
  f.Read(rec);
  EXPECT_EQ(std::string(rec, 4), "abcd");
  f.Read(rec);
  EXPECT_FALSE(f.Eof());
  std::memset(rec, '.', 4);
  EXPECT_EQ(f.TryRead(rec), platform::kDiskReadError);
  EXPECT_EQ(std::string(rec, 4), "ij..");  // the bytes that were there arrive
  EXPECT_TRUE(f.Eof());
  f.Close();

  kit::RecordFile w(*m.dos, "C:\\W.DAT", 4);
  w.Rewrite();
  EXPECT_TRUE(w.Eof());
  w.Write("wxyz");
  w.Write("1234");
  w.Close();
  EXPECT_EQ(m.tree.Get("W.DAT"), "wxyz1234");

  m.tree.SetReadOnly("r.dat", true);
  auto end = m.Run([](Dos& d) {
    kit::RecordFile ro(d, "C:\\r.dat", 4);
    ro.Reset();
  });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 5);
}

}  // namespace
