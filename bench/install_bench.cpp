// The add-on's install and uninstall on a LORD list of 10,000 lines, set
// against copying the same file with cp in the same run.
//
// In process, on the real file system: a tree with LORD/3rdparty.dat
// (10,000 lines of 40 to 60 characters, CR LF) and the game directory
// DOORS/KORV/Korv1, a Dos over PosixHostFs with drive C: on the tree, and
// the Setup state of game 1 with LordPath "C:\LORD\". One install is
// RewriteList with the entry, one uninstall RewriteList without it (each
// takes the list's lock and the game's), so the list keeps its size from
// one pair to the next. Each is timed beside one
// fork/exec of /bin/cp copying the list to a new name in LORD/.
//
// The rewrite pushes its new file and the directory to the disk (fsync),
// which cp does not; the runs are made twice, once as the program does it
// and once with the file system's sync calls skipped, and the time spent
// inside the syncs is reported on its own.
//
// Usage: install_bench [--scratch DIR] [--reps N] [--lines N] [--no-header]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "bench_util.h"
#include "dos/dos.h"
#include "host/posix_host_fs.h"
#include "host/posix_host_process.h"
#include "host/system_clock.h"
#include "kit/files.h"
#include "kit/locks.h"
#include "kit/rewrite.h"
#include "kit/text_file.h"
#include "setup/addon_entry.h"
#include "setup/game_dir.h"
#include "setup/state.h"
#include "support/forwarding_host_fs.h"

namespace fs = std::filesystem;
using bench::NowMs;
using bench::Series;

namespace {

// A terminal that shows nothing and answers every key wait with Enter.
class NullTerminal final : public platform::Terminal {
 public:
  void Present(const platform::TextScreen&) override {}
  int ReadKey(int) override { return 13; }
  bool TakeBreak() override { return false; }
  void Restore() override {}
};

// The host file system, with the time spent in the sync calls counted and
// the calls themselves skipped when asked.
class SyncTimingFs final : public testing_support::ForwardingHostFs {
 public:
  SyncTimingFs() : ForwardingHostFs(real_) {}

  bool skip_sync = false;
  double sync_ms = 0;      // file and directory syncs together
  double dir_sync_ms = 0;  // the directory syncs alone
  int syncs = 0;

  int Sync(int fd) override {
    platform::HostStat st;
    const bool dir = inner().Fstat(fd, &st) == 0 && st.is_dir();
    const double before = sync_ms;
    const int r = Timed([&] { return inner().Sync(fd); });
    if (dir) dir_sync_ms += sync_ms - before;
    return r;
  }

 private:
  template <typename F>
  int Timed(F f) {
    if (skip_sync) return 0;
    double t = NowMs();
    int r = f();
    sync_ms += NowMs() - t;
    ++syncs;
    return r;
  }
  platform::PosixHostFs real_;
};

struct Ended {
  int code;
  std::string text;
};

// A list of other add-ons as a busy board has it: launch lines and title
// lines with LORD's colour codes, 40 to 60 characters each.
std::string MakeList(int lines) {
  static const char* kNames[] = {"DARKCAV", "XMAS",   "BARAK",  "FAIRY",  "ARENA",  "TOWER",  "MINES", "GOBLIN",
                                 "SEAHAG",  "CASTLE", "DRAGON", "FOREST", "PIRATE", "TAVERN", "BRIDGE"};
  static const char* kWords[] = {"Cavern",  "Tower",   "Swamp", "Keep",   "Market", "Ruins",  "Catacombs", "Glade",
                                 "Harbour", "Citadel", "Crypt", "Meadow", "Bazaar", "Grotto", "Fortress"};
  uint32_t seed = 12345;
  auto rnd = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  std::string list;
  for (int i = 0; i < lines; ++i) {
    size_t want = 40 + rnd(21);
    std::string line;
    const char* name = kNames[rnd(15)];
    if (i % 2 == 0) {
      line = "CALL C:\\BBS\\DOORS\\IGM\\" + std::string(name) + "\\START.BAT /N* /E " + std::to_string(i / 2 % 97) +
             " C:\\BBS\\NODE" + std::to_string(1 + rnd(9)) + "\\DOOR.SYS";
    } else {
      line = "`2The `0" + std::string(kWords[rnd(15)]) + " `2of `%" + kWords[rnd(15)] + " `7(v" +
             std::to_string(1 + rnd(4)) + "." + std::to_string(rnd(10)) + ") `8by " + name + " Software Ltd.";
    }
    while (line.size() < want) line += " ~";
    line.resize(want);
    list += line + "\r\n";
  }
  return list;
}

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

double TimeCp(const fs::path& from, const fs::path& to) {
  fs::remove(to);
  double t = NowMs();
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/cp", "cp", from.c_str(), to.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double ms = NowMs() - t;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "cp failed\n");
    std::exit(1);
  }
  return ms;
}

// cp of the list, then the copy pushed to the disk as `sync FILE` does it
// (fsync of the file): the least that puts the same bytes durably beside
// the list.
double TimeCpSync(const fs::path& from, const fs::path& to) {
  double t = NowMs();
  TimeCp(from, to);
  int fd = open(to.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) {
    std::fprintf(stderr, "fsync of the copy failed\n");
    std::exit(1);
  }
  close(fd);
  return NowMs() - t;
}

struct Results {
  Series install, uninstall, cp, cp_sync;
  double sync_ms = 0;
  double dir_sync_ms = 0;
  int syncs = 0;
};

void Run(setup::State& s, SyncTimingFs& host, const fs::path& lord, int reps, bool skip_sync, Results& r) {
  const kit::Text list = setup::ListFileName(s);
  host.skip_sync = skip_sync;
  host.sync_ms = 0;
  host.dir_sync_ms = 0;
  host.syncs = 0;
  for (int i = 0; i < reps; ++i) {
    bool install = i % 2 == 0;
    double t = NowMs();
    bool found;
    found = setup::RewriteList(s, install);
    double ms = NowMs() - t;
    if (found == install) {
      std::fprintf(stderr, "the %s found %s entry\n", install ? "install" : "uninstall", found ? "an" : "no");
      std::exit(1);
    }
    (install ? r.install : r.uninstall).Add(ms);
    r.cp.Add(TimeCp(lord / "3rdparty.dat", lord / "3rdparty.cpy"));
    if (install) r.cp_sync.Add(TimeCpSync(lord / "3rdparty.dat", lord / "3rdparty.cpy"));
  }
  r.sync_ms = host.sync_ms;
  r.dir_sync_ms = host.dir_sync_ms;
  r.syncs = host.syncs;
}

// Where the time of one rewrite goes, each step timed alone through the
// same kit calls the rewrite makes (sync calls skipped): the two locks,
// reading the list line by line, and writing the lines to a new file that
// is renamed over the old one.
struct Breakdown {
  Series locks, read, write;
};

void Break(setup::State& s, SyncTimingFs& host, int reps, Breakdown& b) {
  platform::Dos& dos = s.dos;
  const kit::Text list = setup::ListFileName(s);
  const kit::Text temp_lock = s.GameDir + "Temp.WWW";
  host.skip_sync = true;
  for (int i = 0; i < reps; ++i) {
    double t = NowMs();
    kit::AcquireLock(dos, list);
    kit::AcquireLock(dos, temp_lock);
    kit::ReleaseLock(dos, temp_lock);
    kit::ReleaseLock(dos, list);
    b.locks.Add(NowMs() - t);

    std::vector<std::string> lines;
    t = NowMs();
    kit::TextFile in(dos, list, kit::LineRule::kKeepWhole);
    in.Reset();
    while (!in.Eof()) lines.push_back(in.ReadLn());
    in.Close();
    b.read.Add(NowMs() - t);

    t = NowMs();
    kit::RewriteFile(dos, kit::Rewrite{.target = list}, [&](kit::NewFile& out) {
      for (const auto& line : lines) out.WriteLn(line);
      return true;
    });
    b.write.Add(NowMs() - t);
  }
}

}  // namespace

int main(int argc, char** argv) {
  fs::path scratch = bench::SelfDir() / "scratch";
  int reps = 40, lines = 10000;
  bool header = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--scratch")
      scratch = next();
    else if (a == "--reps")
      reps = std::atoi(next().c_str());
    else if (a == "--lines")
      lines = std::atoi(next().c_str());
    else if (a == "--no-header")
      header = false;
    else {
      std::fprintf(stderr, "usage: %s [--scratch DIR] [--reps N] [--lines N] [--no-header]\n", argv[0]);
      return 2;
    }
  }
  if (reps % 2 != 0) ++reps;  // whole install/uninstall pairs

  fs::create_directories(scratch);
  fs::path root = bench::FreshDir(scratch, "install-tree");
  fs::path lord = root / "LORD";
  fs::create_directories(lord);
  fs::create_directories(root / "DOORS" / "KORV" / "Korv1");
  const std::string original = MakeList(lines);
  {
    std::ofstream f(lord / "3rdparty.dat", std::ios::binary);
    f.write(original.data(), static_cast<std::streamsize>(original.size()));
  }

  SyncTimingFs host;
  NullTerminal terminal;
  platform::SystemClock clock;
  platform::DriveMap drives;
  drives.Set('C', root.string());
  platform::DosPath top;
  auto cwd = platform::ParseDosPath("C:\\DOORS\\KORV\\", top);
  platform::PosixHostProcess process;
  platform::DosFiles files(host, process, drives, *cwd);
  platform::Dos dos(files, terminal, clock, "C:\\DOORS\\KORV\\setup", [](int code, const std::string& text) {
    throw Ended{code, text};
  });
  setup::State s(dos);
  s.GameNumber = 1;
  setup::ComputeGameDir(s);
  s.config.SetLordPath("C:\\LORD\\");

  Results synced, unsynced;
  Breakdown parts;
  try {
    Run(s, host, lord, 2, false, synced);  // warm-up: caches, first creation of the temp names
    synced = Results{};
    Run(s, host, lord, reps, false, synced);
    Run(s, host, lord, reps, true, unsynced);
    Break(s, host, reps, parts);
  } catch (const Ended& e) {
    std::fprintf(stderr, "the program ended with code %d: %s\n", e.code, e.text.c_str());
    return 1;
  }
  if (Slurp(lord / "3rdparty.dat") != original) {
    std::fprintf(stderr, "the list is not as it was after the install/uninstall pairs\n");
    return 1;
  }

  const double cp = synced.cp.Avg();
  Series ratio, ratio_min, ratio_nosync, sync_share, sync_per, dir_sync_per;
  ratio.Add(synced.install.Avg() / cp);
  ratio_min.Add(synced.install.Min() / synced.cp.Min());
  ratio_nosync.Add(unsynced.install.Avg() / unsynced.cp.Avg());
  double rewrite_total = 0;
  for (double v : synced.install.v) rewrite_total += v;
  for (double v : synced.uninstall.v) rewrite_total += v;
  sync_share.Add(100.0 * synced.sync_ms / rewrite_total);
  sync_per.Add(synced.sync_ms / reps);
  dir_sync_per.Add(synced.dir_sync_ms / reps);

  if (header) bench::PrintHeader();
  const std::string size = std::to_string(original.size() / 1024) + " KiB, " + std::to_string(lines) + " lines";
  Series ratio_sync;
  if (!synced.cp_sync.empty()) ratio_sync.Add(synced.install.Median() / synced.cp_sync.Median());
  bench::PrintRow("install, as the program does it", "setup", synced.install, "ms", "<= 1.2 x cp+sync");
  bench::PrintRow("cp of the list, then fsync of it", "cp", synced.cp_sync, "ms", size);
  bench::PrintRow("install / (cp + fsync) (medians)", "setup", ratio_sync, "x", "<= 1.2");
  bench::PrintRow("uninstall, as the program does it", "setup", synced.uninstall, "ms", "");
  bench::PrintRow("cp of the list (fork/exec)", "cp", synced.cp, "ms", size);
  bench::PrintRow("install / cp (means)", "setup", ratio, "x", "");
  bench::PrintRow("install / cp (minimums)", "setup", ratio_min, "x", "");
  bench::PrintRow("fsync share of install+uninstall", "setup", sync_share, "%", "");
  bench::PrintRow("fsync time per rewrite (file+dir)", "setup", sync_per, "ms", "");
  bench::PrintRow("  of which the directory fsync", "setup", dir_sync_per, "ms", "");
  bench::PrintRow("install, sync calls skipped", "setup", unsynced.install, "ms", "");
  bench::PrintRow("cp of the list, same run", "cp", unsynced.cp, "ms", "");
  bench::PrintRow("install / cp, sync calls skipped", "setup", ratio_nosync, "x", "< 3");
  bench::PrintRow("  step: take+give back both locks", "setup", parts.locks, "ms", "");
  bench::PrintRow("  step: read the list (ReadLn)", "setup", parts.read, "ms", "");
  bench::PrintRow("  step: write the new list and rename it over the old", "setup", parts.write, "ms", "");
  fs::remove_all(root);
  return 0;
}
