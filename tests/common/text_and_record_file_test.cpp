// Text files and record files on real files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "kit/record_file.h"
#include "kit/rewrite.h"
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
      {"a\rb", {"a", "b"}, {"a", "b"}},    // CR alone, and a last line without an end
      {"a\nb\n", {"a\nb\n"}, {"a", "b"}},  // LF alone: a character, or a line end
      {"a\r\n\x1a"
       "b\r\n",
       {"a"},
       {"a"}},  // nothing after a Ctrl-Z
      {"a\x1a", {"a"}, {"a"}},
      {"\r\n\r\n", {"", ""}, {"", ""}},
      {"a\n\rb", {"a\n", "b"}, {"a", "", "b"}},
      {long_line + "\r\nx", {std::string(255, 'L'), "x"}, {long_line, "x"}},
  };
  Machine m;
  for (const auto& c : cases) {
    EXPECT_EQ(ReadAll(m, c.bytes, LineRule::kCutLong), c.dos) << c.bytes;
    EXPECT_EQ(ReadAll(m, c.bytes, LineRule::kKeepWhole), c.whole) << c.bytes;
  }
}

// ReadLnView gives the lines ReadLn gives, also where a line or its CR LF
// lies across the edge of the file's 64 KiB read chunks.
TEST(TextFileTest, LinesSeenInPlaceAreTheLinesRead) {
  std::string bytes;
  uint32_t seed = 7;
  const char* ends[] = {"\r\n", "\r", "\n", "\n\r"};
  while (bytes.size() < 300000) {
    seed = seed * 1103515245 + 12345;
    const size_t len = (seed >> 8) % 400;
    bytes += std::string(len, static_cast<char>('a' + (seed >> 20) % 26));
    bytes += ends[(seed >> 16) % 4];
  }
  // CR LF split over the first chunk edge, a long line over the second.
  bytes.replace(65535, 2, "\r\n");
  bytes.replace(131000, 1100, std::string(1100, 'L'));
  bytes +=
      "last\x1a"
      "after";
  for (LineRule rule : {LineRule::kCutLong, LineRule::kKeepWhole}) {
    Machine m;
    m.tree.Put("f.txt", bytes);
    kit::TextFile a(*m.dos, "C:\\f.txt", rule), b(*m.dos, "C:\\f.txt", rule);
    a.Reset();
    b.Reset();
    size_t lines = 0;
    while (!a.Eof()) {
      ASSERT_FALSE(b.Eof());
      const std::string want = a.ReadLn();
      ASSERT_EQ(b.ReadLnView(), want) << "line " << lines;
      ++lines;
    }
    EXPECT_TRUE(b.Eof());
    EXPECT_GT(lines, 1000u);
  }
}

TEST(TextFileTest, AMissingFileOrOneThatIsNoFileIsARuntimeError) {
  Machine m;
  m.tree.MakeDir("dir.txt");
  struct Case {
    const char* name;
    int code;
  } cases[] = {{"C:\\none.txt", 2}, {"C:\\NONE\\x.txt", 3}, {"C:\\dir.txt", 5}};
  for (const auto& c : cases) {
    auto end = m.Run([&](Dos& d) {
      kit::TextFile in(d, c.name);
      in.Reset();
    });
    ASSERT_TRUE(end) << c.name;
    EXPECT_EQ(end->code, c.code) << c.name;
  }
}

TEST(RecordFileTest, RecordsEndOfFileAndShortReads) {
  Machine m;
  m.tree.Put("r.dat",
             "abcdefgh"
             "ij");
  kit::RecordFile f(*m.dos, "C:\\R.DAT", 4);
  f.Reset();
  char rec[4];
  EXPECT_FALSE(f.Eof());
  f.Read(rec);
  EXPECT_EQ(std::string(rec, 4), "abcd");
  f.Read(rec);
  EXPECT_FALSE(f.Eof());
  std::memset(rec, '.', 4);
  EXPECT_EQ(f.TryRead(rec), platform::DosError::kDiskReadError);
  EXPECT_EQ(std::string(rec, 4), "ij..");  // the bytes that were there arrive
  EXPECT_TRUE(f.Eof());
  f.Close();

  m.tree.SetReadOnly("r.dat", true);
  auto end = m.Run([](Dos& d) {
    kit::RecordFile ro(d, "C:\\r.dat", 4);
    ro.Reset();
  });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 5);
}

}  // namespace
