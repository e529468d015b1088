// Files that are not what they seem: two host files that answer to one DOS
// name, a 1.0 file that the old game still writes while upgrade converts
// it, a 1.0 file of an odd size, a LORD file that another program changes
// while setup rewrites it. Each ends with a clear runtime error, and no
// file's content is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "setup/addon_entry.h"
#include "setup/game_dir.h"
#include "upgrade_files.h"

namespace {

using namespace testing_support;
using namespace upgrade_testing;
namespace fs = std::filesystem;

const Player kAnn{.name = "Ann", .seed = 5}, kBob{.name = "Bob", .seed = 50};

// Every file of the tree with its bytes.
std::map<std::string, std::string> Files(const TempTree& t) {
  std::map<std::string, std::string> out;
  for (auto& [path, bytes] : t.Files()) out[path] = bytes;
  return out;
}

// Game 2 of version 1.0 with LORD's list.
void BuildGame2(const TempTree& t) {
  t.Put(kList, OldLine(2) + "\r\n" + kTitle + "\r\n");
  t.Put(GameRel(2) + "Korvane.Cfg", OldConfig("C:\\LORD"));
  t.Put(GameRel(2) + "Players.Krv", OldPlayer(kAnn));
}

// A DOS name that two host entries answer to is refused wherever the
// programs look it up: runtime error 5, a note that names both, and
// neither of them, nor what would have been made of them, changed.
TEST(NameTwinsTest, ANameTwoEntriesAnswerToIsRefused) {
  struct Case {
    const char* what;
    std::function<void(const TempTree&)> twin;
    std::function<std::optional<ProgramEnded>(Machine&)> run;
    std::vector<std::string> untouched;  // the twins and what they lead to
    std::string names;                   // as the note gives them
  } cases[] = {
      {"two 1.0 player files",
       [](const TempTree& t) { t.Put(GameRel(2) + "PLAYERS.KRV", OldPlayer(kBob)); },
       [](Machine& m) { return RunUpgrade(m); },
       {GameRel(2) + "Players.Krv", GameRel(2) + "PLAYERS.KRV", MadePlayers(2)},
       "\"PLAYERS.KRV\" \"Players.Krv\""},
      {"two configurations",
       [](const TempTree& t) { t.Put(GameRel(2) + "korvane.cfg", OldConfig("C:\\LORD2")); },
       [](Machine& m) { return RunUpgrade(m); },
       {GameRel(2) + "Korvane.Cfg", GameRel(2) + "korvane.cfg", kList},
       "\"Korvane.Cfg\" \"korvane.cfg\""},
      {"two game directories",
       [](const TempTree& t) { t.Put("DOORS/KORV/KORV2/Players.Krv", OldPlayer(kBob)); },
       [](Machine& m) { return RunUpgrade(m); },
       {GameRel(2) + "Players.Krv", "DOORS/KORV/KORV2/Players.Krv", kList},
       "\"KORV2\" \"Korv2\""},
      {"two LORD lists, at an install",
       [](const TempTree& t) { t.Put("LORD/3RDPARTY.DAT", "another list\r\n"); },
       [](Machine& m) {
         setup::State s = SetupStateFor(m);
         setup::EnsureGameDir(s);
         m.term.Push('k');
         return m.Run([&](platform::Dos&) { setup::InstallAddOn(s); });
       },
       {kList, "LORD/3RDPARTY.DAT", "LORD/Lognow.txt"},
       "\"3RDPARTY.DAT\" \"3rdparty.dat\""},
  };
  for (const auto& c : cases) {
    Machine m;
    BuildGame2(m.tree);
    c.twin(m.tree);
    const auto before = Files(m.tree);
    auto end = c.run(m);
    ASSERT_TRUE(end) << c.what;
    EXPECT_EQ(end->code, 5) << c.what;
    EXPECT_TRUE(end->text.starts_with("Runtime error 005 at ")) << c.what;
    EXPECT_NE(OneLine(end->text).find("answer to this DOS name: " + c.names), std::string::npos) << c.what << end->text;
    const auto after = Files(m.tree);
    for (const std::string& path : c.untouched) {
      EXPECT_EQ(after.contains(path) ? after.at(path) : "<missing>",
                before.contains(path) ? before.at(path) : "<missing>")
          << c.what << ": " << path;
    }
    for (const auto& [path, bytes] : after) {
      EXPECT_TRUE(path.find(".$$$") == std::string::npos && !path.ends_with("X")) << c.what << ": " << path;
    }
  }
}

// A 1.0 player file that is written while upgrade converts it (the 1.0
// game still running) is kept as it is then, and the run ends with a word
// of it; the next run converts what it holds then.
TEST(ChangingFilesTest, A10PlayerFileWrittenDuringItsConversionIsKept) {
  struct Case {
    const char* what;
    std::function<void(const TempTree&)> write;  // what the old game does
    std::string players_after;                   // the 1.0 file as the old game leaves it
  } cases[] = {
      {"grown by a player",
       [](const TempTree& t) {
         std::ofstream(t.Path(GameRel(2) + "Players.Krv"), std::ios::binary | std::ios::app) << OldPlayer(kBob);
       },
       OldPlayer(kAnn) + OldPlayer(kBob)},
      {"replaced by a new file",
       [](const TempTree& t) {
         t.Put(GameRel(2) + "new", OldPlayer(kBob));
         fs::rename(t.Path(GameRel(2) + "new"), t.Path(GameRel(2) + "Players.Krv"));
       },
       OldPlayer(kBob)},
  };
  for (const auto& c : cases) {
    Machine m;
    BuildGame2(m.tree);
    // After the 1.5 file is read from the 1.0 one, before the 1.0 one goes.
    bool written = false;
    m.fs.on_op = [&](const std::string& op, const std::string& path) {
      if (op == "rename" && path.ends_with("Korv2/PLAYER.KRV") && !written) {
        written = true;
        c.write(m.tree);
      }
    };
    auto end = RunUpgrade(m);
    m.fs.on_op = nullptr;
    ASSERT_TRUE(end) << c.what;
    EXPECT_EQ(end->code, 5) << c.what;
    EXPECT_NE(OneLine(end->text).find("Korv2\\Players.Krv changed while upgrade converted it, so it is kept."),
              std::string::npos)
        << c.what << ": " << end->text;
    EXPECT_EQ(m.tree.Get(GameRel(2) + "Players.Krv"), c.players_after) << c.what;
    EXPECT_EQ(m.tree.Get(MadePlayers(2)), NewPlayer(kAnn)) << c.what;

    // The old game has stopped: the next run converts the file as it is.
    end = RunUpgrade(m);
    ASSERT_TRUE(end) << c.what;
    EXPECT_EQ(end->code, 0) << c.what;
    EXPECT_FALSE(m.tree.Exists(GameRel(2) + "Players.Krv")) << c.what;
    const std::string all = c.players_after;
    std::string converted;
    for (size_t at = 0; at < all.size(); at += 325) {
      converted += all.substr(at, 325) == OldPlayer(kAnn) ? NewPlayer(kAnn) : NewPlayer(kBob);
    }
    EXPECT_EQ(m.tree.Get(MadePlayers(2)), converted) << c.what;
  }
}

// A 1.0 file that is no whole number of records fails before a byte of
// its 1.5 file is written: runtime error 100, and nothing made in the game.
// The files are long enough that their new files would be written in
// several blocks.
TEST(ChangingFilesTest, A10FileOfAnOddSizeFailsBeforeAnythingIsWritten) {
  std::string players, config;
  for (int i = 0; i < 3000; ++i) players += OldPlayer(i % 2 ? kAnn : kBob);
  for (int i = 0; i < 1500; ++i) config += OldConfig("C:\\LORD");
  players += "1234567";
  config += "1234567";
  struct Case {
    const char* file;
    std::string bytes;
    const char* made_as;  // the new file, as it would be named
    const char* becomes;  // the 1.5 file
  } cases[] = {
      {"Players.Krv", players, "Korv2/PLAYER.KRV.$$$", "PLAYER.KRV"},
      {"Korvane.Cfg", config, "Korv2/Korvane.Cfg.$$$", "Korvane.Cfg"},
  };
  for (const auto& c : cases) {
    Machine m;
    BuildGame2(m.tree);
    m.tree.Put(GameRel(2) + c.file, c.bytes);
    bool made = false;
    m.fs.on_op = [&](const std::string& op, const std::string& path) {
      made |= op == "open" && path.find(c.made_as) != std::string::npos;
    };
    auto end = RunUpgrade(m);
    ASSERT_TRUE(end) << c.file;
    EXPECT_EQ(end->code, 100) << c.file;
    EXPECT_FALSE(made) << c.file << ": a new file was made";
    EXPECT_EQ(m.tree.Get(GameRel(2) + c.file), c.bytes) << c.file;
    if (std::string(c.becomes) != c.file) {
      EXPECT_FALSE(m.tree.Exists(GameRel(2) + c.becomes)) << c.file;
    }
  }
}

// A file of LORD's that another program (one that takes no lock) changes
// while setup makes its new content is left as that program wrote it.
TEST(ChangingFilesTest, ALordFileChangedDuringItsRewriteKeepsTheChange) {
  Machine m;
  m.tree.Put(kList, "other\r\n");
  m.tree.Put("LORD/Lognow.txt", Crlf({"1", "2", "3", "4"}));
  setup::State s = SetupStateFor(m);
  setup::EnsureGameDir(s);
  m.fs.on_op = [&](const std::string& op, const std::string&) {
    if (op == "sync") {
      m.fs.on_op = nullptr;
      std::ofstream(m.tree.Path(kList), std::ios::binary | std::ios::app) << "LORD's own line\r\n";
    }
  };
  m.term.Push('k');
  auto end = m.Run([&](platform::Dos&) { setup::InstallAddOn(s); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 5);
  EXPECT_NE(OneLine(end->text).find("Replacing C:\\LORD\\3rdparty.dat (" + m.tree.Path(kList) +
                                    "): another program changed it while this one made its new content, so it is left "
                                    "as the other wrote it."),
            std::string::npos)
      << end->text;
  EXPECT_EQ(m.tree.Get(kList), "other\r\nLORD's own line\r\n");
  EXPECT_EQ(m.tree.Get("LORD/Lognow.txt"), Crlf({"1", "2", "3", "4"}));
  for (const auto& [path, bytes] : m.tree.Files()) {
    EXPECT_TRUE(path.find(".$$$") == std::string::npos && !path.ends_with("X")) << path;
  }
}

}  // namespace
