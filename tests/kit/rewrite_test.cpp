// The one way the kit changes a file: what a rewrite writes, and a batch
// of rewrites that share their waits for the disk.
#include "kit/rewrite.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/text_file.h"
#include "machine.h"

namespace {

using namespace testing_support;
using platform::Dos;

// What a rewrite writes: lines with CR LF, records as they are, and
// nothing at all when the build declines, whose locks go back at once.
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
  EXPECT_EQ(m.tree.Get("OUT.TXT"), "one\r\ntwo\r\n" + std::string(70000, 'x') + "\r\nwxyz");

  // A build that declines (upgrade finds a configuration that setup saved
  // in the new layout since its look) leaves its target as it is, and its
  // locks go back at once, though another rewrite of its batch still
  // waits with its own: another program that waits for them does not wait
  // for the batch.
  kit::RewriteBatch batch(*m.dos);
  batch.Add(kit::Rewrite{.target = "C:\\other.txt", .locks = {"C:\\other.txt"}}, [](kit::NewFile& out) {
    out.WriteLn("other");
    return true;
  });
  batch.Add(kit::Rewrite{.target = "C:\\out.txt", .locks = {"C:\\out.txt", "C:\\Temp.WWW"}}, [](kit::NewFile& out) {
    out.WriteLn("never");
    return false;
  });
  EXPECT_TRUE(m.tree.Exists("OTHER.TXX"));
  EXPECT_FALSE(m.tree.Exists("OUT.TXX"));
  EXPECT_FALSE(m.tree.Exists("TEMP.WWX"));
  batch.Commit();
  // No new file, and no lock, left beside them.
  EXPECT_EQ(m.tree.Files(),
            (std::vector<std::pair<std::string, std::string>>{
                {"OTHER.TXT", "other\r\n"}, {"OUT.TXT", "one\r\ntwo\r\n" + std::string(70000, 'x') + "\r\nwxyz"}}));
}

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

// Every new file of a batch has a name of its own: rewrites whose targets
// share a directory and a stem, and one target rewritten twice, each end
// as one rewrite after the other would leave them; the second of one
// target, under its lock, reads what the first wrote.
TEST(RewriteBatchTest, EveryNewFileOfABatchHasANameOfItsOwn) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> rewrites;  // target, line to add, in order
    bool locked_and_read;                                    // each rewrite takes the target's lock and keeps its lines
    std::vector<std::pair<std::string, std::string>> after;  // file, content
  } cases[] = {
      {"two targets of one stem",
       {{"A.ONE", "one"}, {"A.TWO", "two"}},
       false,
       {{"D/A.ONE", "one\r\n"}, {"D/A.TWO", "two\r\n"}}},
      {"one target twice", {{"A.ONE", "first"}, {"A.ONE", "second"}}, false, {{"D/A.ONE", "second\r\n"}}},
      {"one target twice, the second on the first",
       {{"A.ONE", "first"}, {"A.ONE", "second"}},
       true,
       {{"D/A.ONE", "first\r\nsecond\r\n"}}},
  };
  for (const auto& c : cases) {
    Machine m;
    m.tree.MakeDir("D");
    auto end = m.Run([&](Dos& d) {
      kit::RewriteBatch batch(d);
      for (const auto& [target, line] : c.rewrites) {
        const std::string name = "C:\\D\\" + target;
        kit::Rewrite how{.target = name};
        if (c.locked_and_read) how.locks = {name};
        batch.Add(how, [&, name, line](kit::NewFile& out) {
          if (c.locked_and_read && kit::FileExists(d, name)) {
            kit::TextFile in(d, name);
            in.Reset();
            while (!in.Eof()) out.WriteLn(in.ReadLn());
            in.Close();
          }
          out.WriteLn(line);
          return true;
        });
      }
      batch.Commit();
    });
    EXPECT_FALSE(end) << c.what << ": " << (end ? end->text : "");
    EXPECT_EQ(m.tree.Files(), c.after) << c.what;
  }
}

// What a failure commits first does not depend on the order in which
// batches begin and end: with two live batches, the older one committed,
// a failure still commits what the younger one has waiting.
TEST(RewriteBatchTest, AFailureCommitsWhatEveryLiveBatchHasWaiting) {
  Machine m;
  m.tree.MakeDir("D");
  auto write = [](const std::string& content) {
    return [content](kit::NewFile& out) {
      out.Write(content);
      return true;
    };
  };
  auto end = m.Run([&](Dos& d) {
    kit::RewriteBatch older(d);
    older.Add(kit::Rewrite{.target = "C:\\D\\OLD.DAT"}, write("old"));
    kit::RewriteBatch younger(d);
    younger.Add(kit::Rewrite{.target = "C:\\D\\NEW.DAT"}, write("new"));
    older.Commit();
    d.Fail(platform::DosError::kDiskWriteError, std::source_location::current());
  });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 101);
  EXPECT_EQ(m.tree.Files(),
            (std::vector<std::pair<std::string, std::string>>{{"D/NEW.DAT", "new"}, {"D/OLD.DAT", "old"}}));
}

// A rehearsed rewrite checks, looks and builds as a rewrite does, and
// changes nothing even on a host that would let it: the rehearsal hears of
// the lock in the way and of the bytes that would replace the target; a
// target that a rewrite may not replace fails as the rewrite fails, at the
// caller's place.
TEST(RewriteBatchTest, ARehearsalChangesNothingAndFailsWhereTheRewriteFails) {
  struct Told final : kit::Rehearsal {
    std::vector<std::string> said;
    void AtLock(const platform::DosName& lock, const platform::LockLook& look) override {
      said.push_back("lock " + lock.text() + (look.verdict == platform::LockLook::kUnknown ? " unknown" : " other"));
    }
    void WouldReplace(const platform::DosName& target, uint64_t size) override {
      said.push_back("replace " + target.text() + " " + std::to_string(size));
    }
    void WouldKeep(const platform::DosName& name, const platform::KeptEntry&) override {
      said.push_back("keep " + name.text());
    }
  } told;
  Machine m;
  m.tree.Put("D/LIST.DAT", "old");
  m.tree.Put("D/LIST.DAX", "");  // another program's lock
  m.tree.Put("D/RO.DAT", "kept");
  m.tree.SetReadOnly("D/RO.DAT", true);
  const auto before = m.tree.Files();
  std::vector<std::string> changes;
  m.fs.on_op = [&](const std::string& op, const std::string& path) {
    if (op != "open" && op != "read" && op != "close" && op != "access") changes.push_back(op + " " + path);
  };
  auto build = [](kit::NewFile& out) {
    out.Write(std::string(300 * 1024, 'n'));  // more than a block
    return true;
  };
  kit::RewriteBatch batch(*m.dos, {}, &told);
  batch.Add(kit::Rewrite{.target = "C:\\D\\LIST.DAT", .locks = {"C:\\D\\LIST.DAT"}}, build, [&] { FAIL(); });
  batch.Add(kit::Rewrite{.target = "C:\\D\\NEW.DAT"}, [](kit::NewFile&) { return false; });
  batch.Commit();
  EXPECT_EQ(told.said, (std::vector<std::string>{"lock C:\\D\\LIST.DAX unknown",
                                                 "replace C:\\D\\LIST.DAT " + std::to_string(300 * 1024)}));
  EXPECT_EQ(changes, std::vector<std::string>{});
  EXPECT_EQ(m.tree.Files(), before);
  EXPECT_EQ(m.clock.sleeps(), 0);

  // The same refusal, at the same place, rehearsed or not.
  const auto at = std::source_location::current();
  auto refused = [&](kit::Rehearsal* rehearsal) {
    return m.Run([&](Dos& d) { kit::RewriteFile(d, kit::Rewrite{.target = "C:\\D\\RO.DAT"}, build, at, rehearsal); });
  };
  const auto rehearsed = refused(&told);
  const auto real = refused(nullptr);
  ASSERT_TRUE(rehearsed && real);
  EXPECT_EQ(rehearsed->text, real->text);
  EXPECT_TRUE(rehearsed->text.starts_with("Runtime error 005 at ")) << rehearsed->text;
  EXPECT_EQ(m.tree.Files(), before);
}

}  // namespace
