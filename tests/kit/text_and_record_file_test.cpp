// Text files and record files on real files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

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

// Lines as a generator writes them, and the lines each rule reads back:
// a text is never empty and holds neither CR nor LF, so that no two line
// ends run together.
struct WrittenLines {
  std::string bytes;
  std::vector<std::string> cut_long;    // LineRule::kCutLong: CR or CR LF ends a line, LF is a character
  std::vector<std::string> keep_whole;  // LineRule::kKeepWhole: CR, LF and CR LF end a line
  std::string open;                     // the kCutLong line not ended yet

  void Line(const std::string& text, std::string_view end) {
    bytes += text;
    bytes += end;
    keep_whole.push_back(text);
    if (end == "\n\r") keep_whole.push_back("");  // LF, then CR: an empty line between
    open += text;
    if (end.starts_with('\n')) open += '\n';
    if (end != "\n") {
      cut_long.push_back(open.substr(0, 255));
      open.clear();
    }
  }
  // The last line, then a Ctrl-Z, after which nothing counts.
  void LastLine(const std::string& text) {
    bytes += text + "\x1a" + "after";
    keep_whole.push_back(text);
    cut_long.push_back((open + text).substr(0, 255));
  }
};

// ReadLn and ReadLnView give the lines that were written, also where a
// line or its CR LF lies across the edge of the file's 64 KiB read chunks.
TEST(TextFileTest, LinesSeenInPlaceAreTheLinesRead) {
  WrittenLines w;
  uint32_t seed = 7;
  const char* ends[] = {"\r\n", "\r", "\n", "\n\r"};
  bool split_end = false, long_line = false;
  while (w.bytes.size() < 300000) {
    seed = seed * 1103515245 + 12345;
    if (!split_end && w.bytes.size() >= 65535 - 500) {
      w.Line(std::string(65535 - w.bytes.size(), 'x'), "\r\n");  // CR LF over the first chunk edge
      split_end = true;
    } else if (!long_line && w.bytes.size() >= 131072 - 600) {
      w.Line(std::string(1100, 'L'), "\r\n");  // a long line over the second
      long_line = true;
    } else {
      w.Line(std::string(1 + (seed >> 8) % 400, static_cast<char>('a' + (seed >> 20) % 26)), ends[(seed >> 16) % 4]);
    }
  }
  w.Line("end", "\r\n");
  w.LastLine("last");
  ASSERT_EQ(w.bytes.substr(65535, 2), "\r\n");
  const size_t l = w.bytes.find(std::string(1100, 'L'));
  ASSERT_TRUE(l < 131072 && l + 1100 > 131072) << l;

  for (const auto& [rule, want] : {std::pair{LineRule::kCutLong, w.cut_long}, {LineRule::kKeepWhole, w.keep_whole}}) {
    Machine m;
    m.tree.Put("f.txt", w.bytes);
    kit::TextFile a(*m.dos, "C:\\f.txt", rule), b(*m.dos, "C:\\f.txt", rule);
    a.Reset();
    b.Reset();
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_FALSE(a.Eof()) << "line " << i;
      ASSERT_FALSE(b.Eof()) << "line " << i;
      ASSERT_EQ(a.ReadLn(), want[i]) << "line " << i;
      ASSERT_EQ(b.ReadLnView(), want[i]) << "line " << i;
    }
    EXPECT_TRUE(a.Eof());
    EXPECT_TRUE(b.Eof());
    EXPECT_GT(want.size(), 1000u);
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
