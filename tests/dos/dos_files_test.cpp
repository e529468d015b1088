// DOS file services over the real host file system in a scratch tree.
#include "dos/dos_files.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "machine.h"

namespace {

using namespace platform;
using testing_support::Machine;

class DosFilesTest : public ::testing::Test {
 protected:
  DosFilesTest() {
    m.tree.Put("LORD/3rdparty.dat", "list");
    m.tree.Put("LORD/Lognow.txt", "news");
    m.tree.Put("DOORS/KORV/Korv1/Korvane.Cfg", "cfg");
    m.tree.Put("Both/a.txt", "lower");
    m.tree.Put("Both/A.TXT", "upper");
    m.tree.Put("Both/b.txt", "alone");
    m.tree.MakeDir("Twins");
    m.tree.MakeDir("TWINS");
    m.tree.Put("\xC3\x84rger.txt", "umlaut");  // "Ärger.txt" in UTF-8
  }
  DosFiles& files() { return *m.files; }
  ReplaceFiles& replace() { return m.dos->replace(); }
  std::string Host(const std::string& dos) {
    std::string host;
    DosError err = files().HostPath(dos, &host);
    if (err != DosError::kOk) return "error " + std::to_string(Number(err));
    return host.substr(m.tree.root().size());
  }
  Machine m;
};

TEST_F(DosFilesTest, ResolvesDosPathsWithoutRegardToCase) {
  struct Case {
    const char* dos;
    const char* host;
  } cases[] = {
      {"C:\\LORD\\3RDPARTY.DAT", "/LORD/3rdparty.dat"},
      {"c:\\lord\\3rdparty.dat", "/LORD/3rdparty.dat"},
      {"C:\\LORD\\..\\lord\\.\\LOGNOW.TXT", "/LORD/Lognow.txt"},
      {"C:\\..\\..\\LORD\\Lognow.txt", "/LORD/Lognow.txt"},  // ".." stops at the root
      {"C:/LORD/Lognow.txt", "/LORD/Lognow.txt"},
      {"Korv1\\KORVANE.CFG", "/DOORS/KORV/Korv1/Korvane.Cfg"},  // relative to C:\DOORS\KORV
      {"\\LORD", "/LORD"},
      {"C:", "/DOORS/KORV"},
      {"C:\\", ""},
      {"C:\\LORD\\New.Txt", "/LORD/NEW.TXT"},  // a new name is the one DOS stores
      {"C:\\Both\\a.txt", "error 5"},          // two entries answer to it: no guess
      {"C:\\Both\\A.TXT", "error 5"},          // not even the exact spelling
      {"C:\\both\\b.txt", "/Both/b.txt"},      // the directory itself is one entry
      {"C:\\Twins\\x.txt", "error 5"},         // so are directories
      {"C:\\Twins", "error 5"},
      {"C:\\\x8Erger.txt", "/\xC3\x84rger.txt"},  // code page 437 name, UTF-8 host name
      {"C:\\\x84rger.txt", "/\xC3\xA4RGER.TXT"},  // a umlaut is not folded: a new name, a to z in capitals
      {"C:\\MISSING\\X", "error 3"},
      {"C:\\LORD\\3rdparty.dat\\X", "error 3"},
      {"D:\\LORD", "error 3"},  // no drive D:
      {"C:\\LORD\\*.dat", "error 3"},
      {"1:\\LORD", "error 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(Host(c.dos), c.host) << c.dos;
  // The refusal says which entries answer to the name.
  std::string host;
  EXPECT_EQ(files().HostPath("C:\\BOTH\\A.txt", &host), DosError::kNameTwins);
  EXPECT_EQ(files().TakeNote(), "C:\\BOTH\\A.txt: 2 entries of " + m.tree.Path("Both") +
                                    " answer to this DOS name: \"A.TXT\" \"a.txt\". Rename or remove all but "
                                    "one of them, then run the program again.");
  EXPECT_EQ(files().TakeNote(), "");
}

TEST_F(DosFilesTest, AttributesAndMissingEntries) {
  DosFileInfo info;
  ASSERT_EQ(files().GetAttributes("C:\\LORD", &info), DosError::kOk);
  EXPECT_TRUE(info.is_dir);
  ASSERT_EQ(files().GetAttributes("C:\\lord\\lognow.TXT", &info), DosError::kOk);
  EXPECT_FALSE(info.is_dir);
  EXPECT_EQ(info.size, 4u);
  EXPECT_EQ(files().GetAttributes("C:\\LORD\\NONE.DAT", &info), DosError::kFileNotFound);
  EXPECT_EQ(files().GetAttributes("C:\\NONE\\NONE.DAT", &info), DosError::kPathNotFound);
}

// CI runs as root, who may write anything: the read-only rule must be ours.
TEST_F(DosFilesTest, ReadOnlyFilesAreRefusedEvenToRoot) {
  m.tree.SetReadOnly("LORD/3rdparty.dat", true);
  int h = -1;
  EXPECT_EQ(files().Open("C:\\LORD\\3rdparty.dat", DosOpen::kReadWrite, &h), DosError::kAccessDenied);
  EXPECT_EQ(files().Delete("C:\\LORD\\3rdparty.dat"), DosError::kAccessDenied);
  SiblingFile sibling;
  ASSERT_EQ(replace().CreateSibling("C:\\LORD\\3rdparty.dat", "C:\\LORD\\3rdparty.dat", -1, &sibling), DosError::kOk);
  ASSERT_EQ(files().Close(sibling.handle), DosError::kOk);
  EXPECT_EQ(replace().ReplaceWithSibling(sibling, "C:\\LORD\\3rdparty.dat", {}), DosError::kAccessDenied);
  EXPECT_EQ(replace().RemoveSibling(sibling), DosError::kOk);
  ASSERT_EQ(files().Open("C:\\LORD\\3rdparty.dat", DosOpen::kRead, &h), DosError::kOk);
  EXPECT_EQ(files().Close(h), DosError::kOk);
  DosFileInfo info;
  ASSERT_EQ(files().GetAttributes("C:\\LORD\\3rdparty.dat", &info), DosError::kOk);
  EXPECT_TRUE(info.read_only);
  EXPECT_EQ(m.tree.Get("LORD/3rdparty.dat"), "list");
}

TEST_F(DosFilesTest, DirectoriesAndNewFiles) {
  int h = -1;
  EXPECT_EQ(files().Open("C:\\LORD", DosOpen::kRead, &h), DosError::kAccessDenied);
  EXPECT_EQ(files().Open("C:\\LORD", DosOpen::kCreateNew, &h), DosError::kFileExists);
  EXPECT_EQ(files().Delete("C:\\LORD"), DosError::kAccessDenied);
  EXPECT_EQ(files().Delete("C:\\LORD\\NONE.DAT"), DosError::kFileNotFound);
  EXPECT_EQ(files().MakeDir("C:\\lord"), DosError::kAccessDenied);
  EXPECT_EQ(files().MakeDir("C:\\NONE\\Korv1"), DosError::kPathNotFound);
  ASSERT_EQ(files().MakeDir("C:\\DOORS\\KORV\\Korv7"), DosError::kOk);
  EXPECT_TRUE(m.tree.Exists("DOORS/KORV/KORV7"));
  EXPECT_FALSE(m.tree.Exists("DOORS/KORV/Korv7"));

  ASSERT_EQ(files().Open("C:\\LORD\\NEW.DAT", DosOpen::kCreateNew, &h), DosError::kOk);
  ASSERT_EQ(files().Write(h, "abc", 3), DosError::kOk);
  ASSERT_EQ(files().Close(h), DosError::kOk);
  EXPECT_EQ(files().Open("c:\\lord\\new.dat", DosOpen::kCreateNew, &h), DosError::kFileExists);
  EXPECT_EQ(m.tree.Get("LORD/NEW.DAT"), "abc");

  FileVersion news;
  ASSERT_EQ(files().VersionOf("C:\\LORD\\LOGNOW.TXT", &news), DosError::kOk);
  SiblingFile sibling;
  ASSERT_EQ(replace().CreateSibling("C:\\LORD\\LOGNOW.TXT", "C:\\LORD\\LOGNOW.TXT", -1, &sibling), DosError::kOk);
  EXPECT_EQ(sibling.host, m.tree.Path("LORD/Lognow.txt.$$$" + std::to_string(m.fs.ProcessId()) + ".1"));
  ASSERT_EQ(files().Write(sibling.handle, "abc", 3), DosError::kOk);
  ASSERT_EQ(files().Close(sibling.handle), DosError::kOk);
  FileVersion other = news;
  other.mtime_ns += 1;
  EXPECT_EQ(replace().ReplaceWithSibling(sibling, "C:\\LORD\\LOGNOW.TXT", other), DosError::kFileChanged);
  ASSERT_EQ(replace().ReplaceWithSibling(sibling, "C:\\LORD\\LOGNOW.TXT", news), DosError::kOk);
  std::vector<DosError> errs;
  files().SyncDirectories({sibling.dir}, &errs);
  EXPECT_EQ(errs, std::vector<DosError>{DosError::kOk});
  EXPECT_EQ(m.tree.Get("LORD/Lognow.txt"), "abc");  // the old name and case stay
  EXPECT_EQ(m.tree.Files().size(), 8u);             // and the sibling is gone
}

// A handle is given back once, by its last owner: when it goes, or at its
// Close.
TEST_F(DosFilesTest, AHandleIsGivenBackByItsLastOwner) {
  auto open_files = [] {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  DosFileInfo info;  // the directories of a walk are opened at the first look, and stay open
  ASSERT_EQ(files().GetAttributes("C:\\LORD\\3rdparty.dat", &info), DosError::kOk);
  const size_t before = open_files();
  {
    DosHandle first;
    ASSERT_EQ(files().Open("C:\\LORD\\3rdparty.dat", DosOpen::kRead, &first), DosError::kOk);
    DosHandle second = std::move(first);
    EXPECT_FALSE(first.is_open());
    EXPECT_EQ(first.Close(), DosError::kFileNotOpen);
    EXPECT_EQ(open_files(), before + 1);
    DosHandle third;
    ASSERT_EQ(files().Open("C:\\LORD\\Lognow.txt", DosOpen::kRead, &third), DosError::kOk);
    third = std::move(second);  // what third held is given back
    EXPECT_EQ(open_files(), before + 1);
    EXPECT_EQ(third.Close(), DosError::kOk);
    EXPECT_EQ(open_files(), before);
    ASSERT_EQ(files().Open("C:\\LORD\\3rdparty.dat", DosOpen::kRead, &third), DosError::kOk);
  }
  EXPECT_EQ(open_files(), before);
}

// A directory's times may tick in whole seconds (ext2 with small inodes,
// FAT, a server's clock): two changes within one second leave them as they
// were, so a listing kept since the first look cannot tell the second. What
// the program then decides from a name's absence or its twins (it says "not
// found", it creates the name) is what a fresh look says, on a host of whole
// seconds as on one of nanoseconds: another program changes the directory
// in the second after the first look.
TEST(KeptListingTest, AbsenceAndTwinsAreAFreshLooksAnswer) {
  namespace fs = std::filesystem;
  using testing_support::TempTree;
  struct Case {
    const char* what;
    std::function<void(const TempTree&)> prepare;
    const char* first;  // looked at first: the listing is kept
    DosError first_says;
    std::function<void(const TempTree&)> meanwhile;  // another program
    std::function<DosError(DosFiles&)> then;
    DosError then_says;
    std::vector<std::string> files;  // what LORD holds at the end
  } cases[] = {
      {"the list replaced by an upper-case one",
       [](const TempTree& t) { t.Put("LORD/3rdparty.dat", "list"); },
       "C:\\LORD\\3rdparty.dat",
       DosError::kOk,
       [](const TempTree& t) {
         t.Put("LORD/3RDPARTY.DAT", "list");
         fs::remove(t.Path("LORD/3rdparty.dat"));
       },
       [](DosFiles& f) {
         DosFileInfo info;
         return f.GetAttributes("C:\\LORD\\3rdparty.dat", &info);
       },
       DosError::kOk,
       {"3RDPARTY.DAT"}},
      {"a name made meanwhile in another case",
       [](const TempTree& t) { t.MakeDir("LORD"); },
       "C:\\LORD\\NEW.TXT",
       DosError::kFileNotFound,
       [](const TempTree& t) { t.Put("LORD/new.txt", "theirs"); },
       [](DosFiles& f) {
         int h = -1;
         return f.Open("C:\\LORD\\New.Txt", DosOpen::kCreateNew, &h);
       },
       DosError::kFileExists,
       {"new.txt"}},
      {"a directory made meanwhile in another case",
       [](const TempTree& t) { t.MakeDir("LORD"); },
       "C:\\LORD\\SUB",
       DosError::kFileNotFound,
       [](const TempTree& t) { t.MakeDir("LORD/sub"); },
       [](DosFiles& f) { return f.MakeDir("C:\\LORD\\Sub"); },
       DosError::kAccessDenied,
       {"sub"}},
      {"a directory of the path made meanwhile",
       [](const TempTree& t) { t.MakeDir("LORD"); },
       "C:\\LORD\\GAME\\LIST.DAT",
       DosError::kPathNotFound,
       [](const TempTree& t) { t.Put("LORD/game/list.dat", "x"); },
       [](DosFiles& f) {
         DosFileInfo info;
         return f.GetAttributes("C:\\LORD\\GAME\\LIST.DAT", &info);
       },
       DosError::kOk,
       {"game"}},
      {"twins of which one went away",
       [](const TempTree& t) {
         t.Put("LORD/lognow.txt", "lower");
         t.Put("LORD/LOGNOW.TXT", "upper");
       },
       "C:\\LORD\\Lognow.txt",
       DosError::kNameTwins,
       [](const TempTree& t) { fs::remove(t.Path("LORD/LOGNOW.TXT")); },
       [](DosFiles& f) {
         DosFileInfo info;
         return f.GetAttributes("C:\\LORD\\Lognow.txt", &info);
       },
       DosError::kOk,
       {"lognow.txt"}},
      {"a file removed meanwhile",
       [](const TempTree& t) { t.Put("LORD/3rdparty.dat", "list"); },
       "C:\\LORD\\3rdparty.dat",
       DosError::kOk,
       [](const TempTree& t) { fs::remove(t.Path("LORD/3rdparty.dat")); },
       [](DosFiles& f) {
         DosFileInfo info;
         return f.GetAttributes("C:\\LORD\\3rdparty.dat", &info);
       },
       DosError::kFileNotFound,
       {}},
  };
  for (bool whole_seconds : {false, true}) {
    for (const Case& c : cases) {
      const std::string where = std::string(c.what) + (whole_seconds ? ", times in whole seconds" : "");
      Machine m;
      c.prepare(m.tree);
      if (whole_seconds) m.fs.TickInWholeSeconds();
      DosFileInfo info;
      EXPECT_EQ(static_cast<int>(m.files->GetAttributes(c.first, &info)), static_cast<int>(c.first_says)) << where;
      (void)m.files->TakeNote();
      c.meanwhile(m.tree);
      EXPECT_EQ(static_cast<int>(c.then(*m.files)), static_cast<int>(c.then_says)) << where;
      std::vector<std::string> names;
      for (const auto& e : fs::directory_iterator(m.tree.Path("LORD"))) names.push_back(e.path().filename());
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, c.files) << where;
    }
  }
}

// A directory that may be searched but not read has no listing to match a
// DOS name against: it is searched by the spelling asked for and by the
// name DOS stores (the one the programs give what they make there), so
// that what a run made there is found again, however the program spells
// it. Another spelling is not seen.
TEST(UnlistedDirectoryTest, IsSearchedByTheSpellingAskedForAndByTheCapitals) {
  struct Case {
    const char* stands;
    const char* asked;
    DosError says;
    const char* host;
  } cases[] = {
      {"Lognow.txt", "C:\\LORD\\Lognow.txt", DosError::kOk, "/LORD/Lognow.txt"},
      {"LOGNOW.TXT", "C:\\LORD\\Lognow.txt", DosError::kOk, "/LORD/LOGNOW.TXT"},
      {"LOGNOW.TXT", "c:\\lord\\lognow.txt", DosError::kOk, "/LORD/LOGNOW.TXT"},
      {"Lognow.txt", "C:\\LORD\\LOGNOW.TXT", DosError::kFileNotFound, "/LORD/LOGNOW.TXT"},
      {"lognow.txt", "C:\\LORD\\Lognow.txt", DosError::kFileNotFound, "/LORD/LOGNOW.TXT"},
  };
  for (const Case& c : cases) {
    const std::string where = std::string(c.stands) + " asked as " + c.asked;
    Machine m;
    m.tree.Put(std::string("LORD/") + c.stands, "news");
    m.fs.not_listable.insert(m.tree.Path("LORD"));
    DosFileInfo info;
    EXPECT_EQ(static_cast<int>(m.files->GetAttributes(c.asked, &info)), static_cast<int>(c.says)) << where;
    std::string host;
    ASSERT_EQ(m.files->HostPath(c.asked, &host), DosError::kOk) << where;
    EXPECT_EQ(host.substr(m.tree.root().size()), c.host) << where;
  }
}

TEST(DosErrorTest, HostErrorsMapToDosNumbers) {
  struct Case {
    int err;
    IoKind kind;
    int dos;
  } cases[] = {
      {0, IoKind::kOther, 0},        {ENOENT, IoKind::kOther, 2},  {ENOTDIR, IoKind::kOther, 3},
      {EMFILE, IoKind::kOther, 4},   {ENFILE, IoKind::kOther, 4},  {EACCES, IoKind::kOther, 5},
      {EPERM, IoKind::kOther, 5},    {EEXIST, IoKind::kOther, 5},  {ENOSPC, IoKind::kWrite, 101},
      {EDQUOT, IoKind::kWrite, 101}, {EROFS, IoKind::kWrite, 150}, {EIO, IoKind::kWrite, 160},
      {EIO, IoKind::kRead, 161},     {ENXIO, IoKind::kRead, 162},  {EBUSY, IoKind::kOther, 162},
  };
  for (const auto& c : cases) EXPECT_EQ(Number(DosErrorFromErrno(c.err, c.kind)), c.dos) << c.err;
}

TEST_F(DosFilesTest, InjectedFaultsArriveAsDosErrors) {
  using Fault = testing_support::FaultyHostFs::Fault;
  int h = -1;
  ASSERT_EQ(files().Open("C:\\LORD\\OUT.DAT", DosOpen::kCreateNew, &h), DosError::kOk);
  m.fs.FailAt(1, Fault::kShortWrite);
  EXPECT_EQ(files().Write(h, "abcdef", 6), DosError::kDiskWriteError);
  m.fs.FailAt(1, Fault::kErrno, EIO);
  EXPECT_EQ(files().Write(h, "abcdef", 6), DosError::kWriteFault);
  m.fs.FailAt(1, Fault::kErrno, EROFS);
  std::vector<DosError> errs;
  files().CommitEach({h}, &errs);
  EXPECT_EQ(errs, std::vector<DosError>{DosError::kWriteProtected});
  EXPECT_EQ(files().Close(h), DosError::kOk);
  m.fs.FailAt(1, Fault::kErrno, EIO);
  EXPECT_EQ(files().Open("C:\\LORD\\Lognow.txt", DosOpen::kRead, &h), DosError::kWriteFault);
  ASSERT_EQ(files().Open("C:\\LORD\\Lognow.txt", DosOpen::kRead, &h), DosError::kOk);
  m.fs.FailAt(1, Fault::kErrno, EIO);
  char buf[8];
  size_t got = 0;
  EXPECT_EQ(files().Read(h, buf, sizeof buf, &got), DosError::kReadFault);
  EXPECT_EQ(files().Close(h), DosError::kOk);
}

TEST(DriveMapTest, ProgramDirectoriesInDosForm) {
  DriveMap drives = DriveMap::FromEnvironment([](const char* var) -> const char* {
    if (std::string(var) == "DOS_DRIVE_D") return "/srv/bbs/lord";
    return nullptr;
  });
  EXPECT_EQ(drives.Root(2), "/");  // C: is the host root without DOS_DRIVE_C
  EXPECT_EQ(drives.DosDirOf("/home/sysop/Korv"), "C:\\home\\sysop\\Korv\\");
  EXPECT_EQ(drives.DosDirOf("/srv/bbs/lord"), "D:\\");  // the closest drive wins
  EXPECT_EQ(drives.DosDirOf("/srv/bbs/lord/Doors/kv"), "D:\\Doors\\kv\\");
  EXPECT_EQ(drives.DosDirOf("/srv/bbs/lordx"), "C:\\srv\\bbs\\lordx\\");

  DriveMap only_d;
  only_d.Set('d', "/srv/bbs");
  EXPECT_EQ(only_d.DosDirOf("/home/sysop"), std::nullopt);
}

}  // namespace
