// What upgrade keeps before it replaces or removes a file: the very entry,
// by a second name, at its DOS path in a directory of the run's own; a
// whole copy where the file system takes no second name there; and where
// neither can be made, nothing changed and a note that says why.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "upgrade_files.h"

namespace {

using namespace testing_support;
using namespace upgrade_testing;
using Tree = std::map<std::string, std::string>;
namespace fs = std::filesystem;

const Player kAnn{.name = "Ann", .seed = 5};
const std::string kCfg = OldConfig("C:\\LORD");
const std::string kPlayers = OldPlayer(kAnn);
const std::string kList10 = OldLine(1) + "\r\n" + kTitle + "\r\n";

// Game 1 of version 1.0 and its list.
void Board(const TempTree& t) {
  t.Put(kList, kList10);
  t.Put(GameRel(1) + "Korvane.Cfg", kCfg);
  t.Put(GameRel(1) + "Players.Krv", kPlayers);
}

Tree Snapshot(const TempTree& tree) {
  Tree t;
  for (auto& [path, bytes] : tree.Files()) t[path] = bytes;
  return t;
}

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The names of the kit's own unfinished files anywhere in the tree.
std::vector<std::string> Unfinished(const TempTree& tree) {
  std::vector<std::string> out;
  for (const auto& [path, bytes] : tree.Files()) {
    if (path.find(".$$$") != std::string::npos) out.push_back(path);
  }
  return out;
}

// Each file the run replaces or removes is the very file it was, under a
// second name at its DOS path as the board spells it: nothing is copied,
// and a 1.0 player file that goes leaves its blocks to the backup.
TEST(BackupTest, EachOldFileIsTheVeryEntryAtItsDosPath) {
  Machine m;
  Board(m.tree);
  m.tree.Put(GameRel(2) + "PLAYERS.KRV", kPlayers);
  m.tree.Put(GameRel(2) + "Player.Krv", "a 1.5 file that stood before");
  std::map<std::string, ino_t> inodes;
  for (const std::string& rel : {kList, GameRel(1) + "Korvane.Cfg", GameRel(1) + "Players.Krv",
                                 GameRel(2) + "PLAYERS.KRV", GameRel(2) + "Player.Krv"}) {
    inodes[rel] = InodeOf(m.tree.Path(rel));
  }
  auto end = RunUpgrade(m);
  ASSERT_TRUE(end);
  ASSERT_EQ(end->code, 0) << end->text;
  for (const auto& [rel, inode] : inodes) {
    EXPECT_EQ(InodeOf(m.tree.Path(KeptRel(rel))), inode) << rel;
  }
  EXPECT_EQ(m.tree.Get(KeptRel(GameRel(2) + "Player.Krv")), "a 1.5 file that stood before");
  EXPECT_FALSE(m.tree.Exists(GameRel(1) + "Players.Krv"));
  EXPECT_EQ(Unfinished(m.tree), std::vector<std::string>{});
}

// Where the backup lies on another file system, or on one that takes no
// hard link, each file is copied whole: the same bytes with the
// permissions of the file it was, and no unfinished copy left.
TEST(BackupTest, WhereNoSecondNameCanBeGivenTheFileIsCopied) {
  for (const int refusal : {EXDEV, EPERM, EOPNOTSUPP, EMLINK}) {
    SCOPED_TRACE(refusal);
    Machine m;
    Board(m.tree);
    fs::permissions(m.tree.Path(GameRel(1) + "Korvane.Cfg"), fs::perms(0640));
    const ino_t cfg = InodeOf(m.tree.Path(GameRel(1) + "Korvane.Cfg"));
    m.fs.refuse_links[m.tree.Path("DOORS/KORV/HOTK10.BAK")] = refusal;
    auto end = RunUpgrade(m);
    ASSERT_TRUE(end);
    ASSERT_EQ(end->code, 0) << end->text;
    EXPECT_EQ(m.tree.Get(KeptRel(kList)), kList10);
    EXPECT_EQ(m.tree.Get(KeptRel(GameRel(1) + "Korvane.Cfg")), kCfg);
    EXPECT_EQ(m.tree.Get(KeptRel(GameRel(1) + "Players.Krv")), kPlayers);
    EXPECT_NE(InodeOf(m.tree.Path(KeptRel(GameRel(1) + "Korvane.Cfg"))), cfg);
    EXPECT_EQ(ModeOf(m.tree.Path(KeptRel(GameRel(1) + "Korvane.Cfg"))), 0640u);
    EXPECT_EQ(m.tree.Get(GameRel(1) + "Korvane.Cfg"), NewConfig(kCfg));
    EXPECT_EQ(Unfinished(m.tree), std::vector<std::string>{});
  }
}

// Where neither a second name nor a copy can be made, the run ends before
// the file changes, and says where and why; the board is as it was, and
// nothing half made is left in the backup.
TEST(BackupTest, WhereNothingCanBeKeptNothingChanges) {
  struct Case {
    const char* what;
    std::function<void(Machine&)> spoil;
    int code;
    std::string says;  // up to the program's name; "*" stands for the scratch tree's root
  } cases[] = {
      {"the program's directory takes no new entry",
       [](Machine& m) { m.fs.not_writable.insert(m.tree.Path("DOORS/KORV")); }, 5,
       "Making the backup directory C:\\DOORS\\KORV\\HOTK10.BAK (*/DOORS/KORV/HOTK10.BAK): the running user may not "
       "make or remove files in its directory. The old C:\\LORD\\3rdparty.dat is kept there before it changes: it "
       "has not been changed. Run "},
      {"a file stands at the backup directory's name", [](Machine& m) { m.tree.Put("DOORS/KORV/HOTK10.BAK", "mine"); },
       5,
       "Making the backup directory C:\\DOORS\\KORV\\HOTK10.BAK (*/DOORS/KORV/HOTK10.BAK): a file stands at its name. "
       "The old C:\\LORD\\3rdparty.dat is kept there before it changes: it has not been changed. Move that file out "
       "of the way, then run "},
      {"the backup on another file system, which is full",
       [](Machine& m) {
         m.fs.refuse_links[m.tree.Path("DOORS/KORV/HOTK10.BAK")] = EXDEV;
         // The first write into the backup after its first file: the copy's.
         auto opened = std::make_shared<bool>(false);
         m.fs.on_op = [&m, opened](const std::string& op, const std::string& path) {
           if (op == "open" && path.find("/HOTK10.BAK/1/C/LORD/3rdparty.dat.$$$") != std::string::npos) {
             *opened = true;
           } else if (op == "write" && *opened) {
             *opened = false;
             m.fs.FailAt(1, FaultyHostFs::Fault::kErrno, ENOSPC);
           }
         };
       },
       101,
       "Copying into the backup C:\\LORD\\3rdparty.dat (*/DOORS/KORV/HOTK10.BAK/1/C/LORD/3rdparty.dat): the disk is "
       "full, or a limit of the file size (ulimit -f) or of the disk quota was reached. It was copied, as the backup "
       "lies on another file system, and the copy failed. C:\\LORD\\3rdparty.dat has not been changed. Make room on "
       "the disk, then run "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    Board(m.tree);
    c.spoil(m);
    Tree before = Snapshot(m.tree);
    auto end = RunUpgrade(m);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, c.code) << end->text;
    std::string says = c.says;
    for (size_t at; (at = says.find("*/")) != std::string::npos;) says.replace(at, 1, m.tree.root());
    EXPECT_NE(OneLine(end->text).find(says), std::string::npos) << end->text;
    EXPECT_TRUE(FitsIn80Columns(end->text)) << end->text;
    Tree board = Snapshot(m.tree);
    std::erase_if(board, [](const auto& e) { return e.first.starts_with("DOORS/KORV/HOTK10.BAK/"); });
    EXPECT_EQ(board, before);
    EXPECT_EQ(Unfinished(m.tree), std::vector<std::string>{});
  }
}

// A run takes the number after the highest of the runs before it and never
// touches what they kept; a name of another form there is no run's.
TEST(BackupTest, EachRunKeepsInADirectoryOfItsOwn) {
  Machine m;
  Board(m.tree);
  m.tree.Put("DOORS/KORV/HOTK10.BAK/1/C/LORD/3rdparty.dat", "kept by run 1");
  m.tree.Put("DOORS/KORV/HOTK10.BAK/7/RESTORE.SH", "run 7's");
  m.tree.Put("DOORS/KORV/HOTK10.BAK/08/x", "no run's");
  m.tree.Put("DOORS/KORV/HOTK10.BAK/9x/x", "no run's");
  auto end = RunUpgrade(m);
  ASSERT_TRUE(end);
  ASSERT_EQ(end->code, 0) << end->text;
  EXPECT_EQ(m.tree.Get("DOORS/KORV/HOTK10.BAK/1/C/LORD/3rdparty.dat"), "kept by run 1");
  EXPECT_EQ(m.tree.Get("DOORS/KORV/HOTK10.BAK/7/RESTORE.SH"), "run 7's");
  EXPECT_EQ(m.tree.Get(KeptRel(kList, 8)), kList10);
  EXPECT_EQ(m.tree.Get(KeptRel(GameRel(1) + "Players.Krv", 8)), kPlayers);
  EXPECT_EQ(Trimmed(m.Row(7)), BackupLines(m, 8)[0]);
}

// A file written between the conversion's read and its keep is not kept
// for it, nor replaced: the run ends, and the file stays as the other
// program left it.
TEST(BackupTest, AFileChangedBeforeItsKeepIsLeftAsItIs) {
  Machine m;
  Board(m.tree);
  const std::string cfg = m.tree.Path(GameRel(1) + "Korvane.Cfg");
  m.fs.on_op = [&](const std::string& op, const std::string& path) {
    if (op == "link" && path.ends_with("/HOTK10.BAK/1/C/DOORS/KORV/Korv1/Korvane.Cfg")) {
      m.tree.Put(GameRel(1) + "Korvane.Cfg", kCfg + kCfg);
    }
  };
  auto end = RunUpgrade(m);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 5) << end->text;
  EXPECT_NE(OneLine(end->text).find("Keeping in the backup C:\\DOORS\\KORV\\Korv1\\Korvane.Cfg (" + cfg +
                                    "): another program changed it"),
            std::string::npos)
      << end->text;
  EXPECT_EQ(m.tree.Get(GameRel(1) + "Korvane.Cfg"), kCfg + kCfg);
  EXPECT_FALSE(fs::exists(fs::symlink_status(m.tree.Path(KeptRel(GameRel(1) + "Korvane.Cfg")))));
}

}  // namespace
