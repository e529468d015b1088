// A DOSBox configuration read as DOSBox 0.74-3 reads it: each case is a
// configuration and what DOSBox, started with it, mounts (measured with
// DOSBox 0.74-3 itself), or what the kit tells instead.
#include "dos/dosbox_conf.h"

#include <set>

#include <gtest/gtest.h>

namespace {

using platform::DosboxDrives;
using platform::ReadDosboxConf;
using namespace std::string_literals;

// The mounts as "C: /srv/c (2)", a CD-ROM with " cdrom", in letter order.
std::string MountsOf(const DosboxDrives& drives) {
  std::string out;
  for (const auto& m : drives.mounts) {
    if (!out.empty()) out += ", ";
    out +=
        std::string(1, m.letter) + ": " + m.host_dir + " (" + std::to_string(m.line) + ")" + (m.cdrom ? " cdrom" : "");
  }
  return out;
}

struct Told {
  int line;
  const char* part;  // a part of why
};

struct Case {
  const char* what;
  std::string conf;
  std::string mounts;      // MountsOf
  std::vector<Told> told;  // every note, in order
};

const std::set<std::string> kDirs = {"/srv/c",
                                     "/srv/c/",
                                     "/srv/d",
                                     "/srv/with space",
                                     "/home/bbs",
                                     "/home/bbs/dosbox/c",
                                     "/home/bbs/my games",
                                     "/srv/d/../c",
                                     "/srv/caf\xC3\xA9"};

void Check(const Case& c, const std::optional<std::string>& home = "/home/bbs") {
  std::vector<std::string> asked;
  const DosboxDrives drives = ReadDosboxConf(c.conf, home, [&](const std::string& path) {
    asked.push_back(path);
    return kDirs.count(path) > 0;
  });
  EXPECT_EQ(MountsOf(drives), c.mounts) << c.what;
  std::string notes;
  for (const auto& n : drives.notes) notes += "\n  " + std::to_string(n.line) + ": " + n.why;
  ASSERT_EQ(drives.notes.size(), c.told.size()) << c.what << ":" << notes;
  for (size_t i = 0; i < c.told.size(); ++i) {
    EXPECT_EQ(drives.notes[i].line, c.told[i].line) << c.what << ":" << notes;
    EXPECT_NE(drives.notes[i].why.find(c.told[i].part), std::string::npos) << c.what << ":" << notes;
  }
  for (const std::string& path : asked) EXPECT_EQ(path[0], '/') << c.what << ": asked of a relative path " << path;
}

TEST(DosboxConfTest, TheSyntaxOfAMount) {
  const Case cases[] = {
      {"lower case", "[autoexec]\nmount c /srv/c\n", "C: /srv/c (2)", {}},
      {"upper case", "[autoexec]\nMOUNT C /srv/c\n", "C: /srv/c (2)", {}},
      {"@ silences the echo", "[autoexec]\n@mount c /srv/c\n", "C: /srv/c (2)", {}},
      {"@ and a blank", "[autoexec]\n@ mount c /srv/c\n", "C: /srv/c (2)", {}},
      {"@@ is no command", "[autoexec]\n@@mount c /srv/c\n", "", {}},
      {"leading blanks and tabs", "[autoexec]\n   \t mount c /srv/c   \n", "C: /srv/c (2)", {}},
      {"blanks between the words", "[autoexec]\nmount   c     /srv/c\n", "C: /srv/c (2)", {}},
      {"tabs do not part its words", "[autoexec]\nmount\tc\t/srv/c\n", "", {{2, "drive letter"}}},
      {"the letter with a colon", "[autoexec]\nmount d: /srv/d\n", "D: /srv/d (2)", {}},
      {"two letters", "[autoexec]\nmount cd /srv/c\n", "", {{2, "drive letter"}}},
      {"a digit", "[autoexec]\nmount 1 /srv/c\n", "", {{2, "drive letter"}}},
      {"double quotes keep the blanks", "[autoexec]\nmount c \"/srv/with space\"\n", "C: /srv/with space (2)", {}},
      {"quotes with CR LF line ends",
       "[autoexec]\r\nmount c \"/srv/with space\"\r\nmount d /srv/d\r\n",
       "C: /srv/with space (2), D: /srv/d (3)",
       {}},
      {"a quote left open runs to the end", "[autoexec]\nmount c \"/srv/with space\n", "C: /srv/with space (2)", {}},
      {"a quote ends its word", "[autoexec]\nmount c \"/srv/with space\"x\n", "C: /srv/with space (2)", {}},
      {"without quotes the blank ends the path",
       "[autoexec]\nmount c /srv/with space\n",
       "",
       {{2, "/srv/with is no directory"}}},
      {"a quote inside a word is a character",
       "[autoexec]\nmount c /srv/\"with space\"\n",
       "",
       {{2, "/srv/\"with is no directory"}}},
      {"words after the path are passed over", "[autoexec]\nmount c /srv/c extra\n", "C: /srv/c (2)", {}},
      {"~ is the home directory", "[autoexec]\nmount c ~/dosbox/c\n", "C: /home/bbs/dosbox/c (2)", {}},
      {"~ inside quotes too", "[autoexec]\nmount c \"~/my games\"\n", "C: /home/bbs/my games (2)", {}},
      {"~ alone", "[autoexec]\nmount c ~\n", "C: /home/bbs (2)", {}},
      {"~ not at the start is a name", "[autoexec]\nmount c /srv/~/c\n", "", {{2, "no directory"}}},
      {"a trailing slash", "[autoexec]\nmount c /srv/c/\n", "C: /srv/c/ (2)", {}},
      {"a path through ..", "[autoexec]\nmount c /srv/d/../c\n", "C: /srv/d/../c (2)", {}},
      {"UTF-8 names", "[autoexec]\nmount c /srv/caf\xC3\xA9\n", "C: /srv/caf\xC3\xA9 (2)", {}},
      {"control bytes are dropped",
       "[autoexec]\nmount c /srv/\x01\x7f"
       "c\n",
       "",
       {{2, "no directory"}}},
      {"a lone CR inside the line is dropped", "[autoexec]\nmount c /srv/\rc\n", "C: /srv/c (2)", {}},
      {"escape stays",
       "[autoexec]\nmount c /srv/\x1b"
       "c\n",
       "",
       {{2, "no directory"}}},
      {"redirected output",
       "[autoexec]\nmount c /srv/c > nul\nmount d /srv/d>>log.txt\n",
       "C: /srv/c (2), D: /srv/d (3)",
       {}},
      {"redirection inside quotes is a name",
       "[autoexec]\nmount c \"/srv/c>x\"\n",
       "",
       {{2, "/srv/c>x is no directory"}}},
      {"a pipe", "[autoexec]\nmount c /srv/c | more\n", "C: /srv/c (2)", {}},
      {"MOUNT.COM and Z:\\MOUNT",
       "[autoexec]\nmount.com c /srv/c\nZ:\\MOUNT d /srv/d\n",
       "C: /srv/c (2), D: /srv/d (3)",
       {}},
      {"LH, LOADHIGH and CALL run it",
       "[autoexec]\nlh mount a /srv/c\nloadhigh mount c /srv/c\ncall mount d /srv/d\n",
       "A: /srv/c (2), C: /srv/c (3), D: /srv/d (4)",
       {}},
      {"a slash after the name", "[autoexec]\nmount/ c /srv/c\n", "", {{2, "drive letter"}}},
      {"mount with no arguments lists the drives", "[autoexec]\nmount\n", "", {}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(DosboxConfTest, TheOptionsOfAMount) {
  const Case cases[] = {
      {"-t dir before the letter", "[autoexec]\nmount -t dir c /srv/c\n", "C: /srv/c (2)", {}},
      {"-t dir after the path", "[autoexec]\nmount c /srv/c -t dir\n", "C: /srv/c (2)", {}},
      {"-t between letter and path", "[autoexec]\nmount c -t dir /srv/c\n", "C: /srv/c (2)", {}},
      {"-freesize before", "[autoexec]\nmount -freesize 100 c /srv/c\n", "C: /srv/c (2)", {}},
      {"-freesize after", "[autoexec]\nmount c /srv/c -freesize 100\n", "C: /srv/c (2)", {}},
      {"-size", "[autoexec]\nmount -size 512,127,16383,4031 c /srv/c\n", "C: /srv/c (2)", {}},
      {"-label after the path", "[autoexec]\nmount c /srv/c -label LORD\n", "C: /srv/c (2)", {}},
      {"-label before the path",
       "[autoexec]\nmount c -label LORD /srv/c\n",
       "",
       {{2, "where the path belongs stands an option"}}},
      {"-label before the letter", "[autoexec]\nmount -label LORD c /srv/c\n", "", {{2, "drive letter"}}},
      {"-t cdrom is read-only", "[autoexec]\nmount d /srv/d -t cdrom\n", "D: /srv/d (2) cdrom", {}},
      {"the option's name in any case", "[autoexec]\nmount d /srv/d -T cdrom\n", "D: /srv/d (2) cdrom", {}},
      {"its value in lower case only", "[autoexec]\nmount d /srv/d -t DIR\n", "", {{2, "no type"}}},
      {"-t floppy", "[autoexec]\nmount a /srv/d -t floppy\n", "A: /srv/d (2)", {}},
      {"a type DOSBox does not mount", "[autoexec]\nmount d /srv/d -t iso\n", "", {{2, "no type"}}},
      {"a second -t is a word", "[autoexec]\nmount -t cdrom -t dir c /srv/c\n", "", {{2, "drive letter"}}},
      {"-freesize without a value", "[autoexec]\nmount c /srv/c -freesize\n", "C: /srv/c (2)", {}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(DosboxConfTest, OneMountAfterAnother) {
  const Case cases[] = {
      {"a second mount of a letter is refused",
       "[autoexec]\nmount c /srv/c\nmount c /srv/d\n",
       "C: /srv/c (2)",
       {{3, "C: is mounted already, by line 2"}}},
      {"a failed mount takes no letter",
       "[autoexec]\nmount c /srv/none\nmount c /srv/d\n",
       "C: /srv/d (3)",
       {{2, "/srv/none is no directory"}}},
      {"mount -u frees the letter",
       "[autoexec]\nmount c /srv/c\nmount -u c\nmount c /srv/d\n",
       "C: /srv/d (4)",
       {{3, "frees C:, which line 2 mounted"}}},
      {"mount -u c: and -U",
       "[autoexec]\nmount c /srv/c\nmount -U c:\nmount c /srv/d\n",
       "C: /srv/d (4)",
       {{3, "frees C:"}}},
      {"-u without a letter after it is no unmount",
       "[autoexec]\nmount c /srv/c\nmount c -u\n",
       "C: /srv/c (2)",
       {{3, "where the path belongs stands an option"}}},
      {"-u of a letter not mounted", "[autoexec]\nmount -u c\nmount c /srv/d\n", "C: /srv/d (3)", {}},
      {"Z: is DOSBox's own",
       "[autoexec]\nmount z /srv/c\nmount -u z\nmount z /srv/c\n",
       "",
       {{2, "Z: is DOSBox's own drive"}, {4, "Z: is DOSBox's own drive"}}},
      {"-z moves DOSBox's own drive, once",
       "[autoexec]\nmount -z x\nmount -z w\nmount z /srv/c\nmount x /srv/d\n",
       "Z: /srv/c (4)",
       {{3, "drive letter"}, {5, "X: is DOSBox's own drive"}}},
      {"a CD-ROM holds its letter too",
       "[autoexec]\nmount d /srv/d -t cdrom\nmount d /srv/c\n",
       "D: /srv/d (2) cdrom",
       {{3, "D: is mounted already"}}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(DosboxConfTest, WhatCannotBeFollowedIsTold) {
  const Case cases[] = {
      {"a disk image",
       "[autoexec]\nimgmount d /srv/lord.img -t hdd -fs fat\n",
       "",
       {{2, "disk image on D:, which the kit cannot look into; D: is not mapped"}}},
      {"a mount over a disk image's letter",
       "[autoexec]\nimgmount d /srv/cd.iso -t iso\nmount d /srv/d\nimgmount -u d\nmount d /srv/d\n",
       "D: /srv/d (5)",
       {{2, "disk image on D:"}, {3, "if the disk image of line 2 mounts"}, {4, "frees D:"}}},
      {"an image for booting", "[autoexec]\nimgmount 2 /srv/hdd.img -t hdd\n", "", {{2, "disk image"}}},
      {"a relative path",
       "[autoexec]\nmount c dosbox/c\nmount d .\n",
       "",
       {{2, "relative path"}, {3, "relative path"}}},
      {"a regular file", "[autoexec]\nmount c /srv/lord.zip\n", "", {{2, "/srv/lord.zip is no directory"}}},
      {"another user's home", "[autoexec]\nmount c ~lord/c\n", "", {{2, "user's name"}}},
      {"a variable of DOSBox's",
       "[autoexec]\nmount c /srv/%PATH%\nmount d /srv/d%%\n",
       "",
       {{2, "holds a %"}, {3, "holds a %"}}},
      {"a condition",
       "[autoexec]\nif exist c:\\lord.exe mount d /srv/d\nif errorlevel 1 echo no\n",
       "",
       {{2, "condition"}}},
      {"a goto before a mount",
       "[autoexec]\ngoto start\nmount c /srv/c\n:start\nmount d /srv/d\n",
       "C: /srv/c (3), D: /srv/d (5)",
       {{2, "goto"}}},
      {"a goto after the mounts", "[autoexec]\nmount c /srv/c\ngoto end\n:end\n", "C: /srv/c (2)", {}},
      {"exit ends DOSBox",
       "[autoexec]\nmount c /srv/c\nexit\nmount d /srv/d\n@EXIT\nimgmount e /srv/x.img\n",
       "C: /srv/c (2)",
       {{4, "exit of line 3"}, {6, "exit of line 3"}}},
      {"a NUL byte ends the section",
       "[autoexec]\nmount c /srv/c\nrem \0 x\nmount d /srv/d\n"s,
       "C: /srv/c (2)",
       {{3, "NUL byte"}}},
      {"a mount before the NUL on its line",
       "[autoexec]\nmount c /srv/c\0 x\nmount d /srv/d\n"s,
       "C: /srv/c (2)",
       {{2, "NUL byte"}}},
      {"a NUL that begins a line passes the line over",
       "[autoexec]\n\0mount c /srv/c\nmount d /srv/d\n"s,
       "D: /srv/d (3)",
       {}},
      {"HOME not set", "[autoexec]\nmount c ~/dosbox/c\n", "", {{2, "HOME is not set"}}},
  };
  for (const Case& c : cases) {
    if (std::string(c.what) == "HOME not set") {
      Check(c, std::nullopt);
    } else {
      Check(c);
    }
  }
}

// Every line that mounts nothing the kit follows is told alike: its line,
// why, and the drive it leaves unmapped (unless a line before mounted it).
// Where DOSBox may still mount something by it, which the kit cannot tell
// (a disk image, a relative path, a condition...), a later mount of that
// drive is not followed either.
TEST(DosboxConfTest, EveryLineNotFollowedTellsTheDriveItLeavesUnmapped) {
  const std::string kRelative =
      "a relative path: what it names depends on the directory DOSBox is started from; write the path in full";
  const struct {
    const char* what;
    std::string conf;
    std::string mounts;
    std::vector<std::pair<int, std::string>> notes;  // each note's line and its whole why
  } cases[] = {
      {"a relative path", "[autoexec]\nmount d dosbox/d\n", "", {{2, kRelative + "; D: is not mapped"}}},
      {"a relative path, then the letter again",
       "[autoexec]\nmount d dosbox/d\nmount d /srv/d\n",
       "",
       {{2, kRelative + "; D: is not mapped"},
        {3, "DOSBox refuses it if line 2 mounts D:, which the kit cannot tell; D: is not mapped"}}},
      {"a relative path over a mounted letter",
       "[autoexec]\nmount d /srv/d\nmount d dosbox/d\n",
       "D: /srv/d (2)",
       {{3, kRelative}}},
      {"another user's home",
       "[autoexec]\nmount c ~lord/c\n",
       "",
       {{2,
         "its path begins with ~ and a user's name: the kit does not look up other users' home directories; write "
         "the path in full; C: is not mapped"}}},
      {"a variable",
       "[autoexec]\nmount -t cdrom e /srv/%CD%\nmount %L% /srv/d\n",
       "",
       {{2, "it holds a %, which DOSBox replaces by its own variables first; it is not followed; E: is not mapped"},
        {3, "it holds a %, which DOSBox replaces by its own variables first; it is not followed"}}},
      {"a condition, then the letter again",
       "[autoexec]\nif exist c:\\lord.exe mount d /srv/d\nmount d /srv/d\n",
       "",
       {{2, "a mount under a condition (if, for), which the kit does not weigh; it is not followed; D: is not mapped"},
        {3, "DOSBox refuses it if line 2 mounts D:, which the kit cannot tell; D: is not mapped"}}},
      {"a loop",
       "[autoexec]\nfor %%d in (c d) do mount %%d /srv/%%d\n",
       "",
       {{2, "a mount under a condition (if, for), which the kit does not weigh; it is not followed"}}},
      {"after exit",
       "[autoexec]\nexit\nmount d /srv/d\nimgmount e /srv/e.img\n",
       "",
       {{3, "DOSBox never runs it: it ends at the exit of line 2; D: is not mapped"},
        {4, "DOSBox never runs it: it ends at the exit of line 2; E: is not mapped"}}},
      {"no directory",
       "[autoexec]\nmount d /srv/none\n",
       "",
       {{2, "DOSBox refuses it: /srv/none is no directory; D: is not mapped"}}},
      {"a type DOSBox does not mount",
       "[autoexec]\nmount d /srv/d -t iso\n",
       "",
       {{2, "DOSBox refuses it: its -t names no type that DOSBox mounts (dir, floppy, cdrom); D: is not mapped"}}},
      {"a disk image",
       "[autoexec]\nimgmount d /srv/lord.img\n",
       "",
       {{2, "imgmount mounts a disk image on D:, which the kit cannot look into; D: is not mapped"}}},
  };
  for (const auto& c : cases) {
    const DosboxDrives drives =
        ReadDosboxConf(c.conf, "/home/bbs", [](const std::string& path) { return kDirs.count(path) > 0; });
    EXPECT_EQ(MountsOf(drives), c.mounts) << c.what;
    std::vector<std::pair<int, std::string>> notes;
    for (const auto& n : drives.notes) notes.emplace_back(n.line, n.why);
    EXPECT_EQ(notes, c.notes) << c.what;
  }
  const DosboxDrives no_home =
      ReadDosboxConf("[autoexec]\nmount c ~/c\n", std::nullopt, [](const std::string&) { return true; });
  ASSERT_EQ(no_home.notes.size(), 1u);
  EXPECT_EQ(no_home.notes[0].why, "its path begins with ~, the home directory, and HOME is not set; C: is not mapped");
}

TEST(DosboxConfTest, SectionsAndLinesThatMountNothing) {
  const Case cases[] = {
      {"the header in any case", "[AutoExec]\nmount c /srv/c\n", "C: /srv/c (2)", {}},
      {"a header with CR LF", "[autoexec]\r\nmount c /srv/c\r\n", "C: /srv/c (2)", {}},
      {"an indented header", "[sdl]\n   [autoexec]\nmount c /srv/c\n", "C: /srv/c (3)", {}},
      {"text after the header", "[autoexec] mounts\nmount c /srv/c\n", "C: /srv/c (2)", {}},
      {"a second [autoexec] continues the first",
       "[autoexec]\nmount c /srv/c\n[sdl]\nmount d /srv/d\n[autoexec]\nmount a /srv/d\n",
       "A: /srv/d (6), C: /srv/c (2)",
       {}},
      {"a section DOSBox does not know continues the one before",
       "[autoexec]\nmount c /srv/c\n[mt32]\nmount d /srv/d\n",
       "C: /srv/c (2), D: /srv/d (4)",
       {}},
      {"a known section ends it", "[autoexec]\nmount c /srv/c\n[ipx]\nmount d /srv/d\n", "C: /srv/c (2)", {}},
      {"blanks inside the brackets", "[ autoexec ]\nmount c /srv/c\n", "", {}},
      {"a header without its bracket", "[sdl]\n[autoexec\nmount c /srv/c\n", "", {}},
      {"before any section", "mount c /srv/c\n[autoexec]\n", "", {}},
      {"in another section", "[dosbox]\nmount c /srv/c\n[autoexec]\n", "", {}},
      {"comments and other commands",
       "[autoexec]\n# mount a /srv/c\n%mount b /srv/c\nrem mount c /srv/c\n:: mount d /srv/d\necho mount e /srv/d\n"
       ";mount f /srv/d\nmount. g /srv/d\nmount.exe h /srv/d\nc:\ncd \\LORD\n",
       "",
       {}},
      {"no [autoexec] at all", "[sdl]\nfullscreen=false\n", "", {}},
      {"no line end at the end", "[autoexec]\nmount c /srv/c", "C: /srv/c (2)", {}},
      {"nothing", "", "", {}},
  };
  for (const Case& c : cases) Check(c);
}

// Any bytes make a configuration: each one of many noisy files is read to
// its end, and everything it mounts is an absolute directory.
TEST(DosboxConfTest, AnyBytesEndWell) {
  uint32_t seed = 7;
  const std::string pieces[] = {"[autoexec]\n",
                                "mount ",
                                "imgmount ",
                                "c ",
                                "-u ",
                                "-t ",
                                "cdrom ",
                                "\"",
                                "~",
                                "/srv/c",
                                "/srv/d ",
                                "\r\n",
                                "\n",
                                "%",
                                "@",
                                ">",
                                "|",
                                "exit\n",
                                "goto x\n",
                                "-z ",
                                std::string(1, '\0'),
                                "\t",
                                "[sdl]\n",
                                "if exist x "};
  for (int round = 0; round < 2000; ++round) {
    std::string conf;
    for (int i = 0; i < 40; ++i) {
      seed = seed * 1103515245 + 12345;
      conf += pieces[(seed >> 16) % std::size(pieces)];
    }
    const DosboxDrives drives =
        ReadDosboxConf(conf, "/home/bbs", [](const std::string& path) { return kDirs.count(path) > 0; });
    for (const auto& m : drives.mounts) {
      EXPECT_TRUE(kDirs.count(m.host_dir)) << m.host_dir;
      EXPECT_TRUE(m.letter >= 'A' && m.letter <= 'Z');
    }
  }
}

}  // namespace
