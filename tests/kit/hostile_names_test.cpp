// What a careless or hostile neighbour plants at the names the kit uses: a
// symbolic link to a file outside the tree, a link that leads nowhere, a
// hard link to an outside file, or a named pipe, at every temporary name,
// every lock name and in place of every file the programs read or replace.
// Whatever is planted, no outside file changes, nothing is created outside
// the tree, every run ends (no wait without end) with success or a clear
// runtime error, and what lands at LORD's and the kit's names is a regular
// file with the content a clean run gives.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bbs.h"
#include "dos/replace_files.h"
#include "forwarding_host_fs.h"
#include "kit/records.h"
#include "machine.h"
#include "setup/addon_entry.h"
#include "setup/config.h"
#include "setup/game_dir.h"
#include "setup/launcher.h"
#include "setup/setup_options.h"
#include "upgrade/upgrade_flow.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

const std::string kGame = "DOORS/KORV/Korv1/";

std::string Record(const std::string& lord, size_t size) {
  kit::ConfigRecord r;
  r.SetLordPath(lord);
  r.SetSysopName("SYSOP");
  r.SetGszPath("C:\\GSZ.EXE");
  return std::string(reinterpret_cast<const char*>(r.bytes.data()), size);
}

// Runs one of setup's operations on the state of game 1 with LORD in C:\LORD.
void RunSetupOp(Machine& m, std::initializer_list<int> keys, const std::function<void(setup::State&)>& op) {
  m.term.Keys(keys);
  setup::State s = SetupStateFor(m);
  op(s);
}

struct Operation {
  const char* name;
  std::function<void(const TempTree&)> prepare;
  std::function<void(Machine&)> run;
  std::vector<std::string> temporaries;  // "{id}" stands for the program's process number
  std::vector<std::string> locks;
  std::vector<std::string> inputs;   // read, then replaced (or removed)
  std::vector<std::string> targets;  // replaced without being read
};

void PrepareLord(const TempTree& t) {
  t.Put("LORD/3rdparty.dat", Crlf({"Call C:\\OTHER\\GO.BAT", "`2Other"}));
  t.Put("LORD/Lognow.txt", Crlf({"n1", "n2", "n3", "n4", "n5"}));
  t.Put(kGame + "Korvane.Cfg", Record("C:\\LORD\\", kit::ConfigRecord::kSize));
  t.Put("DOORS/KORV/Go-HOTK.Bat", "old batch\r\n");
}

std::vector<Operation> Operations() {
  return {
      {"install",
       PrepareLord,
       [](Machine& m) { RunSetupOp(m, {'k'}, setup::InstallAddOn); },
       {"LORD/3rdparty.dat.$$${id}.1", "LORD/Lognow.txt.$$${id}.2", "LORD/3rdparty.dat.$$$"},
       {"LORD/3RDPARTY.DAX", kGame + "TEMP.WWX", "LORD/LOGNOW.TXX", "LORD/TEMP.WWX"},
       {"LORD/3rdparty.dat", "LORD/Lognow.txt"},
       {}},
      {"uninstall",
       [](const TempTree& t) {
         PrepareLord(t);
         t.Put("LORD/3rdparty.dat", Crlf({"x", "Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E 1", kTitle, "y"}));
       },
       [](Machine& m) { RunSetupOp(m, {'k'}, setup::UninstallAddOn); },
       {"LORD/3rdparty.dat.$$${id}.1"},
       {"LORD/3RDPARTY.DAX", kGame + "TEMP.WWX"},
       {"LORD/3rdparty.dat"},
       {}},
      {"setup options",
       PrepareLord,
       [](Machine& m) {
         RunSetupOp(m, {key::kEnter, key::kEnter, 'n', 'e', 'w', key::kEnter}, [](setup::State& s) {
           bool done = false;
           setup::SetupOptions(s, done);
         });
       },
       {kGame + "Korvane.Cfg.$$${id}.1"},
       {kGame + "KORVANE.CFX"},
       {kGame + "Korvane.Cfg"},
       {}},
      {"launcher",
       PrepareLord,
       [](Machine& m) { RunSetupOp(m, {}, setup::WriteLauncher); },
       {"DOORS/KORV/Go-HOTK.Bat.$$${id}.1"},
       {},
       {},
       {"DOORS/KORV/Go-HOTK.Bat"}},
      {"upgrade",
       [](const TempTree& t) {
         t.Put("LORD/3rdparty.dat", Crlf({"x", "C:\\DOORS\\KORV\\Korvane /N* /E 1", "y"}));
         t.Put(kGame + "Korvane.Cfg", Record("C:\\LORD", 777));
         t.Put(kGame + "Players.Krv", std::string(2 * 325, 'p'));
       },
       [](Machine& m) {
         m.term.Type("y");
         upgrade::RunUpgrade(*m.dos);
       },
       {"LORD/3rdparty.dat.$$${id}.1", kGame + "PLAYER.KRV.$$${id}.2", kGame + "Korvane.Cfg.$$${id}.3"},
       {"LORD/3RDPARTY.DAX", kGame + "KORVANE.CFX"},
       {"LORD/3rdparty.dat", kGame + "Korvane.Cfg", kGame + "Players.Krv"},
       {kGame + "PLAYER.KRV"}},
  };
}

enum class Plant { kLink, kDanglingLink, kHardLink, kPipe };
constexpr Plant kPlants[] = {Plant::kLink, Plant::kDanglingLink, Plant::kHardLink, Plant::kPipe};
const char* PlantName(Plant p) {
  switch (p) {
    case Plant::kLink: return "a link to an outside file";
    case Plant::kDanglingLink: return "a link that leads nowhere";
    case Plant::kHardLink: return "a hard link to an outside file";
    case Plant::kPipe: return "a named pipe";
  }
  return "";
}

enum class Role { kTemporary, kLock, kInput, kTarget };

GuardedEnd RunGuarded(Machine& m, const Operation& op) {
  return testing_support::RunGuarded(m, [&] { op.run(m); });
}

bool IsRegular(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file's bytes with the scratch tree's root in them told as "<root>": the
// backup's RESTORE.SH names the host directory of drive C:.
std::string Rooted(std::string bytes, const std::string& root) {
  for (size_t at; (at = bytes.find(root)) != std::string::npos;) bytes.replace(at, root.size(), "<root>");
  return bytes;
}

// Whether the entry at `path` is the one `plant` put there: upgrade keeps
// the entry it replaces or removes in its backup as it stood.
bool IsPlanted(const std::string& path, Plant plant, const std::string& victim) {
  struct stat st, of_victim;
  if (::lstat(path.c_str(), &st) != 0) return false;
  switch (plant) {
    case Plant::kLink:
    case Plant::kDanglingLink: return S_ISLNK(st.st_mode);
    case Plant::kHardLink: return ::lstat(victim.c_str(), &of_victim) == 0 && st.st_ino == of_victim.st_ino;
    case Plant::kPipe: return S_ISFIFO(st.st_mode);
  }
  return false;
}

bool IsLeftover(const std::string& rel) {
  const std::string name = rel.substr(rel.find_last_of('/') + 1);
  return name.find(".$$$") != std::string::npos;
}

TEST(HostileNamesTest, NothingPlantedAtANameTheKitUsesLosesDataHangsOrWritesElsewhere) {
  for (const Operation& op : Operations()) {
    // What a clean run leaves.
    std::map<std::string, std::string> clean;
    {
      Machine ref;
      op.prepare(ref.tree);
      GuardedEnd o = RunGuarded(ref, op);
      ASSERT_FALSE(o.hung) << op.name;
      ASSERT_TRUE(!o.end || o.end->code == 0) << op.name;
      for (auto& [path, bytes] : ref.tree.Files()) clean[path] = Rooted(bytes, ref.tree.root());
    }

    std::vector<std::pair<std::string, Role>> names;
    for (const auto& n : op.temporaries) names.emplace_back(n, Role::kTemporary);
    for (const auto& n : op.locks) names.emplace_back(n, Role::kLock);
    for (const auto& n : op.inputs) names.emplace_back(n, Role::kInput);
    for (const auto& n : op.targets) names.emplace_back(n, Role::kTarget);

    for (const auto& [pattern, role] : names) {
      for (Plant plant : kPlants) {
        Machine m;
        TempTree outside;
        op.prepare(m.tree);
        std::string rel = pattern;
        if (auto at = rel.find("{id}"); at != std::string::npos) {
          rel.replace(at, 4, std::to_string(m.fs.ProcessId()));
        }
        const std::string where = std::string(op.name) + ": " + PlantName(plant) + " at " + rel;
        const std::string planted = m.tree.Path(rel);
        const std::string victim = outside.Path("victim");
        const std::string nowhere = outside.Path("nowhere");
        // An outside file with the content the name held, so that a run
        // reading through the link reads what it would have read.
        const std::string original = m.tree.Exists(rel) ? m.tree.Get(rel) : "precious";
        outside.Put("victim", original);
        fs::remove(planted);
        switch (plant) {
          case Plant::kLink: fs::create_symlink(victim, planted); break;
          case Plant::kDanglingLink: fs::create_symlink(nowhere, planted); break;
          case Plant::kHardLink: fs::create_hard_link(victim, planted); break;
          case Plant::kPipe: ASSERT_EQ(::mkfifo(planted.c_str(), 0644), 0) << where; break;
        }

        GuardedEnd o = RunGuarded(m, op);
        ASSERT_FALSE(o.hung) << where;
        EXPECT_EQ(outside.Get("victim"), original) << where << ": the outside file changed";
        EXPECT_TRUE(IsRegular(victim)) << where;
        EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere))) << where << ": a file was made outside the tree";
        const bool failed = o.end && o.end->code != 0;
        if (failed) {
          EXPECT_TRUE(o.end->text.starts_with("Runtime error ")) << where << ": " << o.end->text;
        }

        // A pipe in place of a file that is read cannot be read: the
        // runtime error line with "access denied". A link that leads
        // nowhere reads as no file at all, which is the operation's own
        // business; everything else leaves what a clean run leaves.
        if (role == Role::kInput && plant == Plant::kPipe) {
          ASSERT_TRUE(failed) << where;
          EXPECT_EQ(o.end->code, 5) << where;
          continue;
        }
        if (role == Role::kInput && plant == Plant::kDanglingLink) continue;
        // No program of the kind makes a lock that is no file: a link or a
        // pipe at a lock's name is refused at once with a note that says
        // so, and stays where it is, never moved aside.
        if (role == Role::kLock && plant != Plant::kHardLink) {
          ASSERT_TRUE(failed) << where;
          EXPECT_EQ(o.end->code, 5) << where;
          EXPECT_NE(OneLine(o.end->text).find("not a lock file"), std::string::npos) << where << ": " << o.end->text;
          EXPECT_TRUE(fs::exists(fs::symlink_status(planted))) << where << ": the entry was moved";
          continue;
        }
        ASSERT_FALSE(failed) << where << ": " << o.end->text;
        // Where upgrade keeps what stood at the name, as it stood.
        const std::string kept = "DOORS/KORV/HOTK10.BAK/1/C/" + rel;
        if (fs::exists(fs::symlink_status(m.tree.Path(kept)))) {
          EXPECT_TRUE(IsPlanted(m.tree.Path(kept), plant, victim)) << where << ": " << kept;
        }
        for (const auto& [path, bytes] : clean) {
          if (path == kept && IsPlanted(m.tree.Path(kept), plant, victim)) continue;
          EXPECT_TRUE(IsRegular(m.tree.Path(path))) << where << ": " << path << " is no regular file";
          EXPECT_EQ(Rooted(m.tree.Get(path), m.tree.root()), bytes) << where << ": " << path;
        }
        for (auto& [path, bytes] : m.tree.Files()) {
          EXPECT_TRUE(clean.contains(path) || path == rel || path == kept) << where << ": " << path << " is left over";
        }
      }
    }
  }
}

// The new file of a killed run is cleared by the next run of the same
// rewrite, whatever number that run had: kills do not pile files up.
TEST(HostileNamesTest, NewFilesOfKilledRunsAreClearedByTheNextRun) {
  Machine last;
  PrepareLord(last.tree);
  const auto leftovers = [&] {
    int n = 0;
    for (auto& [path, bytes] : last.tree.Files()) n += IsLeftover(path);
    return n;
  };
  for (int kill = 0; kill < 3; ++kill) {
    Machine killed(last);
    killed.fs.on_op = [&](const std::string& op, const std::string&) {
      if (op == "sync") throw SimulatedCrash{};  // the new list is written, not yet in place
    };
    EXPECT_THROW(RunSetupOp(killed, {'k'}, setup::UninstallAddOn), SimulatedCrash);
    EXPECT_EQ(leftovers(), 1) << "after kill " << kill;
  }
  RunSetupOp(last, {'k'}, setup::UninstallAddOn);  // breaks the stale locks, clears the new file
  for (auto& [path, bytes] : last.tree.Files()) EXPECT_FALSE(IsLeftover(path)) << path;
}

// An install stopped between LORD's list and the news leaves the news
// file's new file behind; the next install finds its entry and posts no
// news, so no rewrite of the news file follows. The list's rewrite in the
// same directory clears it all the same.
TEST(HostileNamesTest, ANewFileIsClearedByTheNextRewriteInItsDirectory) {
  Machine last;
  PrepareLord(last.tree);
  {
    Machine killed(last);
    killed.fs.on_op = [&](const std::string& op, const std::string&) {
      if (op == "sync" && killed.tree.Exists("LORD/Lognow.txt.$$$" + std::to_string(killed.fs.ProcessId()) + ".2")) {
        throw SimulatedCrash{};  // the news is written, not yet in place
      }
    };
    EXPECT_THROW(RunSetupOp(killed, {'k'}, setup::InstallAddOn), SimulatedCrash);
  }
  int left = 0;
  for (auto& [path, bytes] : last.tree.Files()) left += path.starts_with("LORD/Lognow.txt.$$$");
  ASSERT_EQ(left, 1);
  RunSetupOp(last, {'k'}, setup::InstallAddOn);  // "Haven't you already installed this?"
  EXPECT_EQ(last.term.at_key().back().RowText(16).substr(12, 35), "Haven't you already installed this?");
  for (auto& [path, bytes] : last.tree.Files()) EXPECT_FALSE(IsLeftover(path)) << path;
}

// What runs leave under names of their own (new files, and lock files
// made whole before they take their names) is judged by the host's lock on
// it, never by the process number in its name: that number means nothing
// in another container or on another machine that shares the directory,
// and a killed run's number may be a live process's by now. A file that
// somebody holds stays as it is, and its run goes on; one that nobody
// holds goes with the next run that works in its directory, a lock file's
// own name with the next program that takes that lock (a power failure at
// the moment of its link leaves it where no rewrite follows).
TEST(LeftoversTest, AFileUnderANameOfItsOwnIsJudgedByItsHolder) {
  const auto install = [](Machine& m) { RunSetupOp(m, {'k'}, setup::InstallAddOn); };
  const auto options = [](Machine& m) {
    RunSetupOp(m, {key::kEnter, key::kEnter, 'n', 'e', 'w', key::kEnter}, [](setup::State& s) {
      bool done = false;
      setup::SetupOptions(s, done);
    });
  };
  const std::string kElsewhere = "3999999999";  // a number no process of this machine has
  struct Case {
    const char* what;
    std::string rel;  // "{id}": this program's process number, "{live}": a live process's
    bool held;
    std::function<void(Machine&)> run;
  } cases[] = {
      {"a new file of a run of this machine still going", "LORD/3rdparty.dat.$$${live}.1", true, install},
      {"a new file of a run in another container, at this program's number", "LORD/3rdparty.dat.$$${id}.1", true,
       install},
      {"a new file of a run on another machine", "LORD/Lognow.txt.$$$" + kElsewhere + ".7", true, install},
      {"a lock file of a run still making it", "LORD/3RDPARTY.DAX.$$${live}.4", true, install},
      {"a new file of a killed run whose number a live process has now", "LORD/3rdparty.dat.$$${live}.3", false,
       install},
      {"a new file of a killed run", "LORD/Lognow.txt.$$$" + kElsewhere + ".1", false, install},
      {"a lock file's own name after a power failure at its link, beside a lock only",
       kGame + "TEMP.WWX.$$$" + kElsewhere + ".2", false, install},
      {"a lock file's own name after a power failure at its link", kGame + "KORVANE.CFX.$$$" + kElsewhere + ".1", false,
       options},
  };
  for (const Case& c : cases) {
    Machine m;
    PrepareLord(m.tree);
    std::string rel = c.rel;
    for (const auto& [mark, number] : {std::pair<std::string, int64_t>{"{id}", m.fs.ProcessId()},
                                       std::pair<std::string, int64_t>{"{live}", ::getpid()}}) {
      if (auto at = rel.find(mark); at != std::string::npos) rel.replace(at, mark.size(), std::to_string(number));
    }
    const std::string content = "HOTK lock: setup, process 1 on elsewhere\r\n";
    m.tree.Put(rel, content);
    std::optional<HeldFile> holder;
    if (c.held) holder.emplace(m.tree.Path(rel));
    auto end = m.Run([&](platform::Dos&) { c.run(m); });
    EXPECT_FALSE(end) << c.what << ": " << end->text;
    EXPECT_EQ(m.tree.Exists(rel), c.held) << c.what << ": " << rel;
    if (c.held) {
      EXPECT_EQ(m.tree.Get(rel), content) << c.what;
    }
    for (auto& [path, bytes] : m.tree.Files()) {
      EXPECT_TRUE(path == rel || (!IsLeftover(path) && !path.ends_with("X"))) << c.what << ": " << path << " left";
    }
  }
}

// A host whose file system keeps no locks of its own (the host cannot tell
// whether anybody holds a file).
class NoLocksHostFs final : public ForwardingHostFs {
 public:
  using ForwardingHostFs::ForwardingHostFs;
  int ProbeLock(int) override { return ENOLCK; }
  int HoldLock(int) override { return ENOLCK; }
};

// Only what is provably a leftover of the kit goes: a regular file whose
// name is exactly of the form the kit makes, of the running user or of the
// owner of the file its name begins with, that nobody holds. What anybody
// else planted at names of that shape (another program's file, a
// directory, a link, a file of another user) stays as it is, never moved,
// renamed or removed, and the run takes names of its own beside it. A
// lock's name that holds a directory is refused, and left.
TEST(LeftoversTest, OnlyWhatIsProvablyTheKitsGoes) {
  constexpr uid_t kBoardUser = 4242, kOtherUser = 4343;
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* what;
    std::string rel;  // in the tree; "{id}": the program's process number
    enum Kind { kFile, kDirectory, kLink } kind;
    uid_t owner;      // of the planted entry (root runs only); 0: the running user's
    bool list_owned;  // LORD's list belongs to the planted entry's owner
    bool goes;
  } cases[] = {
      {"another program's file at a name of an earlier version's form", "LORD/3rdparty.$$$1", Case::kFile, 0, false,
       false},
      {"a directory at a name of an earlier version's form", "LORD/3rdparty.$$$99999", Case::kDirectory, 0, false,
       false},
      {"a directory at a name of the kit's form", "LORD/3rdparty.dat.$$$3999999999.1", Case::kDirectory, 0, false,
       false},
      {"a directory at this run's first name", "LORD/3rdparty.dat.$$${id}.1", Case::kDirectory, 0, false, false},
      {"a link at a name of the kit's form", "LORD/Lognow.txt.$$$3999999999.1", Case::kLink, 0, false, false},
      {"a file at a name of the kit's form but for a letter", "LORD/3rdparty.dat.$$$12a.1", Case::kFile, 0, false,
       false},
      {"a file of the kit's form, nobody holding it", "LORD/3rdparty.dat.$$$3999999999.1", Case::kFile, 0, false, true},
      {"a file of the kit's form of another user, nobody holding it", "LORD/3rdparty.dat.$$$3999999999.1", Case::kFile,
       kOtherUser, false, false},
      {"a file of the kit's form of the list's own user, nobody holding it", "LORD/3rdparty.dat.$$$3999999999.1",
       Case::kFile, kBoardUser, true, true},
  };
  for (const Case& c : cases) {
    if (c.owner != 0 && !root) continue;  // only root can plant another user's file
    Machine m;
    TempTree outside;
    outside.Put("victim", "precious");
    PrepareLord(m.tree);
    std::string rel = c.rel;
    if (auto at = rel.find("{id}"); at != std::string::npos) rel.replace(at, 4, std::to_string(m.fs.ProcessId()));
    const std::string planted = m.tree.Path(rel);
    switch (c.kind) {
      case Case::kFile: m.tree.Put(rel, "another program's text"); break;
      case Case::kDirectory: m.tree.Put(rel + "/inner", "inside"); break;
      case Case::kLink: fs::create_symlink(outside.Path("victim"), planted); break;
    }
    if (c.owner != 0) {
      ASSERT_EQ(::lchown(planted.c_str(), c.owner, c.owner), 0) << c.what;
    }
    if (c.list_owned) {
      ASSERT_EQ(::chown(m.tree.Path("LORD/3rdparty.dat").c_str(), c.owner, c.owner), 0) << c.what;
    }
    auto end = m.Run([&](platform::Dos&) { RunSetupOp(m, {'k'}, setup::InstallAddOn); });
    EXPECT_FALSE(end) << c.what << ": " << end->text;
    EXPECT_EQ(fs::exists(fs::symlink_status(planted)), !c.goes) << c.what;
    if (!c.goes) {
      switch (c.kind) {
        case Case::kFile: EXPECT_EQ(m.tree.Get(rel), "another program's text") << c.what; break;
        case Case::kDirectory: EXPECT_EQ(m.tree.Get(rel + "/inner"), "inside") << c.what; break;
        case Case::kLink: EXPECT_TRUE(fs::is_symlink(planted)) << c.what; break;
      }
    }
    EXPECT_EQ(outside.Get("victim"), "precious") << c.what;
    EXPECT_TRUE(m.tree.Get("LORD/3rdparty.dat").starts_with("Call C:\\DOORS\\KORV\\Go-HOTK.BAT")) << c.what;
    for (const auto& e : fs::recursive_directory_iterator(m.tree.root())) {
      const std::string at = e.path().string().substr(m.tree.root().size() + 1);
      EXPECT_TRUE(!IsLeftover(at) || at.starts_with(rel)) << c.what << ": " << at << " is new";
    }
  }
  // A directory at a lock's name: the install ends with a note that says
  // what stands there, and changes nothing.
  Machine m;
  PrepareLord(m.tree);
  m.tree.Put("LORD/3rdparty.daX/inner", "inside");
  const auto before = m.tree.Files();
  auto end = m.Run([&](platform::Dos&) { RunSetupOp(m, {'k'}, setup::InstallAddOn); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 5);
  EXPECT_NE(OneLine(end->text).find("it is a directory, not a lock file"), std::string::npos) << end->text;
  EXPECT_EQ(m.tree.Files(), before);
}

// Where the file system keeps no locks, the process number in the name
// tells, as sound as it is among the processes of one machine: a live
// one's new file stays, a dead one's goes, and one at this program's own
// number that it did not make was left by an earlier run of that number.
TEST(LeftoversTest, WithoutTheHostsLocksTheProcessNumberTells) {
  struct Case {
    const char* what;
    std::string name;  // in LORD; "{id}" as above
    bool stays;
  } cases[] = {
      {"a live process's", "3rdparty.dat.$$$" + std::to_string(::getpid()) + ".1", true},
      {"a dead process's", "3rdparty.dat.$$$3999999999.1", false},
      {"an earlier run's of this number", "Lognow.txt.$$${id}.9", false},
  };
  for (const Case& c : cases) {
    Machine m;
    PrepareLord(m.tree);
    NoLocksHostFs no_locks(m.fs);
    platform::DosFiles files(no_locks, m.fs, m.files->drives(), *platform::ParseDosPath("C:\\", {}));
    platform::ReplaceFiles replace(files);
    std::string name = c.name;
    if (auto at = name.find("{id}"); at != std::string::npos) name.replace(at, 4, std::to_string(m.fs.ProcessId()));
    m.tree.Put("LORD/" + name, "left");
    platform::SiblingFile sibling;
    ASSERT_EQ(replace.CreateSibling("C:\\LORD\\3rdparty.dat", "C:\\LORD\\3rdparty.dat", -1, &sibling),
              platform::DosError::kOk)
        << c.what;
    EXPECT_EQ(m.tree.Exists("LORD/" + name), c.stays) << c.what;
    EXPECT_EQ(files.Close(sibling.handle), platform::DosError::kOk);
    replace.RemoveUnfinished();
    EXPECT_FALSE(m.tree.Exists(sibling.host.substr(m.tree.root().size() + 1))) << c.what;
  }
}

}  // namespace

namespace {

// LORD's list under a directory whose DOS name makes the list's name
// `length` characters long: "C:\" + the directory + "\3rdparty.dat".
struct LongLord {
  explicit LongLord(Machine& m, size_t length) : dir(length - 16, 'L') {
    m.tree.Put(dir + "/3rdparty.dat", Crlf({"other"}));
    before = m.tree.Files();
  }
  std::string DosPath() const { return "C:\\" + dir + "\\"; }
  std::string dir;
  std::vector<std::pair<std::string, std::string>> before;
};

// A name is never cut into another: a name of up to 79 characters works,
// a longer one fails as DOS fails it, touching nothing.
TEST(LongNamesTest, NamesOf79CharactersWorkAndLongerOnesTouchNothing) {
  for (size_t length : {79u, 80u, 200u}) {
    const std::string what = std::to_string(length) + " characters";
    for (bool install : {true, false}) {
      Machine m;
      m.tree.MakeDir(kGame);
      LongLord lord(m, length);
      m.term.Keys({'k'});
      setup::State s = SetupStateFor(m, 1, lord.DosPath());
      ASSERT_EQ(setup::ListFileName(s).size(), length);
      auto end = m.Run([&](platform::Dos&) { install ? setup::InstallAddOn(s) : setup::UninstallAddOn(s); });
      if (length <= 79) {
        EXPECT_FALSE(end) << what;
        EXPECT_EQ(m.tree.Get(lord.dir + "/3rdparty.dat").starts_with("Call "), install) << what;
        continue;
      }
      if (install) {
        EXPECT_FALSE(end) << what;  // no such list: the install says so and goes back
        EXPECT_EQ(m.term.at_key().at(0).RowText(10).substr(15, 24), "Cannot find 3rdparty.dat") << what;
      } else {
        ASSERT_TRUE(end) << what;
        EXPECT_EQ(end->code, 3) << what;
      }
      EXPECT_EQ(m.tree.Files(), lord.before) << what << (install ? ", install" : ", uninstall");
    }
  }
}

// The longest program directory the start-up lets through still holds the
// configuration of game 255 within DOS's limit.
TEST(LongNamesTest, TheLongestProgramDirectoryHoldsEveryGameFile) {
  const std::string dir = "DOORS/" + std::string(50, 'K');  // C:\DOORS\KKK...\ is 60 characters
  Machine m(dir);
  m.term.Keys({key::kEnter, key::kEnter, key::kEnter});
  setup::State s = SetupStateFor(m, 255);
  ASSERT_EQ(s.GameDir.size() + std::string("Korvane.Cfg").size(), 79u);
  auto end = m.Run([&](platform::Dos&) {
    bool done = false;
    setup::SetupOptions(s, done);
  });
  EXPECT_FALSE(end);
  EXPECT_EQ(m.tree.Get(dir + "/KORV255/KORVANE.CFG").size(), kit::ConfigRecord::kSize);
}

}  // namespace
