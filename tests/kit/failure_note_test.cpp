// The lines after a runtime error line and the notes on files not found:
// the file by its DOS name and its host path, the cause as a look at the
// file finds it, and what to do.
#include "kit/failure_note.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "machine.h"

namespace {

using namespace platform;
using kit::Doing;
using kit::FailureNote;
using kit::NotFoundNote;
using testing_support::Machine;
using testing_support::TempTree;

// "{root}" in an expected note stands for the scratch tree's host path.
std::string WithRoot(std::string text, const std::string& root) {
  for (size_t at; (at = text.find("{root}")) != std::string::npos;) text.replace(at, 6, root);
  return text;
}

TEST(FailureNoteTest, NamesTheFileItsHostPathTheCauseAndTheRemedy) {
  const struct {
    const char* what;
    std::function<void(const TempTree&)> make;
    DosError err;
    const char* verb;
    std::string name;
    const char* why;
    std::string note;
  } cases[] = {
      {"a named pipe", [](const TempTree& t) { ASSERT_EQ(mkfifo(t.Path("LORD/3rdparty.dat").c_str(), 0644), 0); },
       DosError::kAccessDenied, "Opening", "C:\\LORD\\3rdparty.dat", "",
       "Opening C:\\LORD\\3rdparty.dat ({root}/LORD/3rdparty.dat): it is a named pipe, not a file. Put the regular "
       "file back in its place, then run setup again."},
      {"a device behind a link",
       [](const TempTree& t) { std::filesystem::create_symlink("/dev/null", t.Path("LORD/3rdparty.dat")); },
       DosError::kAccessDenied, "Opening", "C:\\LORD\\3rdparty.dat", "",
       "Opening C:\\LORD\\3rdparty.dat ({root}/LORD/3rdparty.dat): it is a device, not a file. Put the regular file "
       "back in its place, then run setup again."},
      {"a directory", [](const TempTree& t) { t.MakeDir("LORD/Lognow.txt"); }, DosError::kAccessDenied, "Opening",
       "C:\\lord\\lognow.txt", "",
       "Opening C:\\lord\\lognow.txt ({root}/LORD/Lognow.txt): it is a directory, not a file. Move the directory out "
       "of the way, then run setup again."},
      {"a read-only file",
       [](const TempTree& t) {
         t.Put("LORD/3rdparty.dat", "list");
         t.SetReadOnly("LORD/3rdparty.dat", true);
       },
       DosError::kAccessDenied, "Replacing", "C:\\LORD\\3rdparty.dat", "",
       "Replacing C:\\LORD\\3rdparty.dat ({root}/LORD/3rdparty.dat): it is read-only. Make it writable (chmod u+w), "
       "then run setup again."},
      {"a missing directory", [](const TempTree&) {}, DosError::kPathNotFound, "Looking for LORD's list",
       "C:\\NOLORD\\SUB\\3rdparty.dat", "",
       "Looking for LORD's list C:\\NOLORD\\SUB\\3rdparty.dat: there is no directory C:\\NOLORD ({root}/NOLORD). Make "
       "the directory, or correct the path that names it, then run setup again."},
      {"a file where a directory should be", [](const TempTree& t) { t.Put("FILE", "x"); }, DosError::kPathNotFound,
       "Opening", "C:\\FILE\\3rdparty.dat", "",
       "Opening C:\\FILE\\3rdparty.dat: C:\\FILE ({root}/FILE) is a file, not a directory. Correct the path that "
       "names it, then run setup again."},
      {"a drive that is not set", [](const TempTree&) {}, DosError::kPathNotFound, "Opening", "D:\\LORD\\3rdparty.dat",
       "",
       "Opening D:\\LORD\\3rdparty.dat: drive D: stands for no host directory, because DOS_DRIVE_D is not set. Set "
       "DOS_DRIVE_D to the host directory of drive D:, then run setup again."},
      {"a name too long", [](const TempTree&) {}, DosError::kPathNotFound, "Opening", "C:\\" + std::string(80, 'A'), "",
       ("Opening C:\\" + std::string(80, 'A') +
        ": the name is longer than the 79 characters DOS takes. Use a shorter path, then run setup again.")},
      {"a missing file", [](const TempTree&) {}, DosError::kFileNotFound, "Opening", "C:\\LORD\\3rdparty.dat", "",
       "Opening C:\\LORD\\3rdparty.dat ({root}/LORD/3RDPARTY.DAT): there is no such file. Put the file back, or "
       "correct the path that names it, then run setup again."},
      {"a full disk", [](const TempTree& t) { t.Put("LORD/3rdparty.dat", "list"); }, DosError::kDiskWriteError,
       "Writing the new file for", "C:\\LORD\\3rdparty.dat", "",
       "Writing the new file for C:\\LORD\\3rdparty.dat ({root}/LORD/3rdparty.dat): the disk is full, or a limit of "
       "the file size (ulimit -f) or of the disk quota was reached. Make room on the disk, then run setup again."},
      {"a file changed by another program", [](const TempTree& t) { t.Put("LORD/3rdparty.dat", "list"); },
       DosError::kFileChanged, "Replacing", "C:\\LORD\\3rdparty.dat", "",
       "Replacing C:\\LORD\\3rdparty.dat ({root}/LORD/3rdparty.dat): another program changed it while this one made "
       "its new content, so it is left as the other wrote it. Wait until the other program is done, then run setup "
       "again."},
      {"a cause the program knows", [](const TempTree& t) { t.Put("K/Players.Krv", "x"); }, DosError::kDiskReadError,
       "Reading", "C:\\K\\Players.Krv", "its 1 bytes are no whole number of records of 325 bytes",
       "Reading C:\\K\\Players.Krv ({root}/K/Players.Krv): its 1 bytes are no whole number of records of 325 bytes. "
       "Restore the file from a backup, or remove it if it is not needed, then run setup again."},
  };
  for (const auto& c : cases) {
    Machine m;
    m.tree.MakeDir("LORD");
    c.make(m.tree);
    const std::string note = FailureNote(*m.files, c.err, Doing{c.verb, c.name, c.why}, "setup");
    EXPECT_EQ(note, WithRoot(c.note, m.tree.root())) << c.what;
  }
}

// A path that leads nowhere and that a file names (a game's configuration
// names LORD's directory): the note names that file with its host path,
// and what to do is the caller's. Where the path leads somewhere, the look
// tells what to do.
TEST(FailureNoteTest, APathThatAFileNamesTellsTheFile) {
  const struct {
    const char* what;
    DosError err;
    std::string name;
    std::string note;
  } cases[] = {
      {"a missing directory", DosError::kPathNotFound, "C:\\NOLORD\\3rdparty.dat",
       "Looking for LORD's list C:\\NOLORD\\3rdparty.dat: there is no directory C:\\NOLORD ({root}/NOLORD). "
       "C:\\K\\Korv2\\Korvane.Cfg ({root}/K/Korv2/Korvane.Cfg) names C:\\NOLORD: fix it, then run upgrade again."},
      {"a missing file", DosError::kFileNotFound, "C:\\LORD\\3rdparty.dat",
       "Looking for LORD's list C:\\LORD\\3rdparty.dat ({root}/LORD/3RDPARTY.DAT): there is no such file. "
       "C:\\K\\Korv2\\Korvane.Cfg ({root}/K/Korv2/Korvane.Cfg) names C:\\LORD: fix it, then run upgrade again."},
      {"the root of a drive", DosError::kFileNotFound, "C:\\3rdparty.dat",
       "Looking for LORD's list C:\\3rdparty.dat ({root}/3RDPARTY.DAT): there is no such file. "
       "C:\\K\\Korv2\\Korvane.Cfg ({root}/K/Korv2/Korvane.Cfg) names C:\\: fix it, then run upgrade again."},
      {"a directory where the file should be", DosError::kAccessDenied, "C:\\LORD",
       "Looking for LORD's list C:\\LORD ({root}/LORD): it is a directory, not a file. Move the directory out of "
       "the way, then run upgrade again."},
  };
  for (const auto& c : cases) {
    Machine m;
    m.tree.MakeDir("LORD");
    m.tree.Put("K/Korv2/Korvane.Cfg", "cfg");
    Doing doing{"Looking for LORD's list", c.name};
    doing.named_in = "C:\\K\\Korv2\\Korvane.Cfg";
    doing.remedy = "fix it";
    EXPECT_EQ(FailureNote(*m.files, c.err, doing, "upgrade"), WithRoot(c.note, m.tree.root())) << c.what;
  }
}

// Without DOS_DRIVE_C, C: is the host's root: a file not found there says
// so, and where it was looked for.
TEST(FailureNoteTest, AFileNotFoundTellsWhereItWasLookedForAndWhatDriveCIs) {
  Machine m;
  m.tree.MakeDir("LORD");
  EXPECT_EQ(NotFoundNote(*m.files, "LORD's list", "C:\\LORD\\3rdparty.dat"),
            "LORD's list C:\\LORD\\3rdparty.dat was not found at " + m.tree.Path("LORD/3RDPARTY.DAT") + ".");

  const DriveMap defaults = DriveMap::FromEnvironment([](const char*) -> const char* { return nullptr; });
  DosFiles on_root(m.fs, m.fs, defaults, *ParseDosPath("C:\\", DosPath{}));
  const std::string missing = "NO-SUCH-DIRECTORY-" + std::to_string(getpid());
  EXPECT_EQ(NotFoundNote(on_root, "LORD's list", "C:\\" + missing + "\\3rdparty.dat"),
            "LORD's list C:\\" + missing + "\\3rdparty.dat was not found: there is no directory C:\\" + missing +
                " (/" + missing +
                "). Drive C: is the host's / because DOS_DRIVE_C is not set; set it to the directory that LORD's "
                "emulator mounts as C:.");
}

}  // namespace
