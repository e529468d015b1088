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
  bytes += "last\x1a" "after";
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

// What a rewrite writes: lines with CR LF, records as they are, and
// nothing at all when the build declines.
TEST(RewriteTest, WritesLinesAndRecordsThroughOneNewFile) {
  Machine m;
  kit::RewriteFile(*m.dos, kit::Rewrite{.target = "C:\\out.txt"}, [](kit::NewFile& out) {
    out.WriteLn("one");
    out.Write("two");
    out.WriteLn("");
    out.WriteLn(std::string(70000, 'x'));  // more than one block
    out.Write("wxyz");
    return true;
  });
  EXPECT_EQ(m.tree.Get("out.txt"), "one\r\ntwo\r\n" + std::string(70000, 'x') + "\r\nwxyz");

  kit::RewriteFile(*m.dos, kit::Rewrite{.target = "C:\\out.txt"}, [](kit::NewFile& out) {
    out.WriteLn("never");
    return false;
  });
  EXPECT_EQ(m.tree.Get("out.txt").substr(0, 5), "one\r\n");
  EXPECT_EQ(m.tree.Files().size(), 1u);  // no new file left beside it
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

namespace {

// A group commit: the new files that wait never take more room than the
// batch's bounds allow (beyond the one being written), targets are replaced
// in the order the rewrites were added, and what comes after a rewrite
// runs only once its new file and its directory are on the disk.
TEST(RewriteBatchTest, BoundedRoomAndTheOrderOfEverything) {
  Machine m;
  m.tree.MakeDir("D");
  constexpr size_t kFile = 100 * 1000;
  constexpr uint64_t kBound = 300 * 1000;
  std::vector<std::string> events;
  uint64_t most_waiting = 0;
  m.fs.on_op = [&](const std::string& op, const std::string& path) {
    uint64_t waiting = 0;
    for (const auto& [rel, bytes] : m.tree.Files()) {
      if (rel.find(".$$$") != std::string::npos) waiting += bytes.size();
    }
    most_waiting = std::max(most_waiting, waiting);
    if (op == "rename") events.push_back("replace " + path.substr(path.size() - 6));
    if (op == "syncdir") events.push_back("directory");
  };
  kit::RewriteBatch batch(*m.dos, {.bytes = kBound, .files = 64});
  for (int i = 0; i < 12; ++i) {
    const std::string name = "C:\\D\\F" + std::to_string(10 + i) + ".DAT";
    batch.Add(
        kit::Rewrite{.target = name},
        [&](kit::NewFile& out) {
          out.Write(std::string(kFile, static_cast<char>('a' + i)));
          return true;
        },
        [&events, i] { events.push_back("then " + std::to_string(10 + i)); });
  }
  batch.Commit();
  EXPECT_LE(most_waiting, kBound + kFile);
  EXPECT_GT(most_waiting, kFile);  // files did wait together
  int replaced = 0;
  bool directory_since = false;
  for (const std::string& e : events) {
    if (e.starts_with("replace")) {
      EXPECT_EQ(e, "replace " + std::to_string(10 + replaced) + ".DAT");
      ++replaced;
      directory_since = false;
    }
    if (e == "directory") directory_since = true;
    if (e.starts_with("then")) {
      EXPECT_TRUE(directory_since) << e;
    }
  }
  EXPECT_EQ(replaced, 12);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(m.tree.Get("D/F" + std::to_string(10 + i) + ".DAT"), std::string(kFile, static_cast<char>('a' + i)));
  }
}

}  // namespace

namespace {

std::string ReadFd(int fd) {
  std::string out(4096, '\0');
  const ssize_t n = ::pread(fd, out.data(), out.size(), 0);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// A retired file is written over only when it is the batch's alone: no
// other name, no other owner, nobody holding it open, no link put in its
// place. Otherwise it is deleted and the new file takes new room; whoever
// had the old file keeps its bytes. Either way the new file holds exactly
// what was written, however long the old one was, and is as a new file is:
// ours, with a new file's permissions.
TEST(RewriteBatchTest, ASpareIsWrittenOverOnlyWhenNobodyElseHasIt) {
  const std::string old_bytes(3000, 'o');
  const std::string new_bytes = "the new content";
  struct Case {
    const char* what;
    bool reused;
    // Done between the retire and the new file; may leave a check for after.
    std::function<std::function<void()>(Machine&)> spoil;
    // Done as the spare is being moved to the new file's name.
    std::function<void(Machine&)> at_move = {};
  } cases[] = {
      {"ours alone", true, [](Machine&) { return std::function<void()>{}; }},
      {"held open by another handle", false,
       [&](Machine& m) -> std::function<void()> {
         const int fd = ::open(m.tree.Path("D/OLD.DAT").c_str(), O_RDONLY);
         return [fd, &old_bytes] {
           EXPECT_EQ(ReadFd(fd), old_bytes);
           ::close(fd);
         };
       }},
      {"a second name", false,
       [&](Machine& m) -> std::function<void()> {
         EXPECT_EQ(::link(m.tree.Path("D/OLD.DAT").c_str(), m.tree.Path("D/COPY.DAT").c_str()), 0);
         return [&m, &old_bytes] { EXPECT_EQ(m.tree.Get("D/COPY.DAT"), old_bytes); };
       }},
      {"a link put in its place", false,
       [&](Machine& m) -> std::function<void()> {
         m.tree.Put("OUTSIDE", "precious");
         ::unlink(m.tree.Path("D/OLD.DAT").c_str());
         EXPECT_EQ(::symlink(m.tree.Path("OUTSIDE").c_str(), m.tree.Path("D/OLD.DAT").c_str()), 0);
         return [&m] { EXPECT_EQ(m.tree.Get("OUTSIDE"), "precious"); };
       }},
      {"another owner", false,
       [](Machine& m) -> std::function<void()> {
         EXPECT_EQ(::chown(m.tree.Path("D/OLD.DAT").c_str(), 65534, 65534), 0);
         return {};
       }},
      {"opened while it is being moved", false, [](Machine&) { return std::function<void()>{}; },
       [](Machine& m) {
         // The open waits for the mover; one that may not wait is refused,
         // and the mover is told all the same.
         const int fd = ::open(m.tree.Path("D/OLD.DAT").c_str(), O_RDONLY | O_NONBLOCK);
         EXPECT_EQ(fd, -1);
         EXPECT_EQ(errno, EWOULDBLOCK);
       }},
      {"gone meanwhile", false,
       [](Machine& m) -> std::function<void()> {
         ::unlink(m.tree.Path("D/OLD.DAT").c_str());
         return {};
       }},
  };
  const mode_t umask_now = ::umask(0);
  ::umask(umask_now);
  for (const auto& c : cases) {
    if (std::string(c.what) == "another owner" && ::geteuid() != 0) continue;  // only root can give a file away
    Machine m;
    m.tree.Put("D/OLD.DAT", old_bytes);
    ::chmod(m.tree.Path("D/OLD.DAT").c_str(), 0604);
    // Made new: created at its own name, rather than the spare moved there.
    bool fresh = false;
    m.fs.on_op = [&](const std::string& op, const std::string& path) {
      const bool sibling = path.find(".$$$") != std::string::npos;
      fresh |= op == "open" && sibling;
      if (op == "rename" && sibling && c.at_move) c.at_move(m);
    };
    std::function<void()> check;
    auto end = m.Run([&](Dos& d) {
      kit::RewriteBatch batch(d);
      batch.Retire("C:\\D\\OLD.DAT");
      EXPECT_TRUE(m.tree.Exists("D/OLD.DAT")) << c.what << ": kept until a new file needs it";
      check = c.spoil(m);
      batch.Add(kit::Rewrite{.target = "C:\\D\\NEW.DAT"}, [&](kit::NewFile& out) {
        out.Write(new_bytes);
        return true;
      });
      batch.Commit();
    });
    EXPECT_FALSE(end) << c.what;
    EXPECT_EQ(m.tree.Get("D/NEW.DAT"), new_bytes) << c.what;
    EXPECT_FALSE(m.tree.Exists("D/OLD.DAT")) << c.what;
    EXPECT_EQ(!fresh, c.reused) << c.what;
    struct stat st {};
    ::stat(m.tree.Path("D/NEW.DAT").c_str(), &st);
    EXPECT_EQ(st.st_uid, ::geteuid()) << c.what;
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~umask_now) << c.what << ": the permissions of a new file";
    if (check) check();
    std::vector<std::string> left;
    for (const auto& [rel, bytes] : m.tree.Files()) left.push_back(rel);
    EXPECT_EQ(left.size(), 1u + (std::string(c.what) == "a second name") + (std::string(c.what) == "a link put in its place"))
        << c.what;
  }
}

// Retiring answers as deleting does; spares beyond the bound, and those
// no new file took, are deleted.
TEST(RewriteBatchTest, RetiringAnswersAsDeletingAndKeepsTheBound) {
  Machine m;
  m.tree.Put("D/RO.DAT", "read-only");
  m.tree.SetReadOnly("D/RO.DAT", true);
  m.tree.MakeDir("D/SUB.DIR");
  for (const char* name : {"D/RO.DAT", "D/SUB.DIR"}) {
    auto end = m.Run([&](Dos& d) {
      kit::RewriteBatch batch(d);
      batch.Retire(std::string("C:\\") + (name[2] == 'R' ? "D\\RO.DAT" : "D\\SUB.DIR"));
    });
    ASSERT_TRUE(end) << name;
    EXPECT_EQ(end->code, 5) << name;
    EXPECT_TRUE(m.tree.Exists(name)) << name;
  }

  for (int i = 0; i < 4; ++i) m.tree.Put("E/F" + std::to_string(i) + ".DAT", std::string(100 * 1000, 'x'));
  auto end = m.Run([&](Dos& d) {
    kit::RewriteBatch batch(d, {.bytes = 300 * 1000, .files = 64});
    batch.Retire("C:\\E\\NOTHERE.DAT");  // nothing to delete: no failure
    for (int i = 0; i < 4; ++i) batch.Retire("C:\\E\\F" + std::to_string(i) + ".DAT");
    EXPECT_FALSE(m.tree.Exists("E/F0.DAT")) << "beyond the bound";
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(m.tree.Exists("E/F" + std::to_string(i) + ".DAT")) << i;
    batch.Commit();
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(m.tree.Exists("E/F" + std::to_string(i) + ".DAT")) << i;
  });
  EXPECT_FALSE(end);
}

}  // namespace
