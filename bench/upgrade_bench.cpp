// upgrade on a board with 256 games of version 1.0, set against copying the
// same bytes with cp in the same run, and upgrade's peak memory on a small
// and on a 1 GB player file.
//
// The real program runs on an 80 x 25 pseudo-terminal (TERM=xterm-256color,
// C.UTF-8) from a tree of its own: the binary copied into DOORS/KORV/,
// DOS_DRIVE_C on the tree, LORD/3rdparty.dat holding every game's 1.0 launch
// line and title among lines of other add-ons, and in each DOORS/KORV/Korv<n>
// a 1.0 Korvane.Cfg (777 bytes, LordPath "C:\LORD") and a Players.Krv of
// 325-byte records. The question is answered with "y" as soon as it is on
// the screen; the time is from the fork to the child's exit. The progress
// character splits it into the three sweeps: the first bar character of
// sweep 2 and the first shade after it, as they arrive on the terminal.
//
// Against it: one `cp -r` of all the Korv<n> directories of a second tree,
// built the same way, into an empty directory beside it: the same player
// and configuration bytes read and written once, by one process, as upgrade
// does it. Each run gets a freshly written tree that has been synced, so
// both start with their data clean in the page cache; upgrade and cp take
// turns as to which goes first. cp pushes nothing to the disk while upgrade
// syncs every file it writes, so cp is also timed with a sync(2) after it,
// and the sync right after upgrade shows what upgrade left unsynced. Last,
// one `rm` of the copied tree's 1.0 player files times the deletes that
// upgrade also makes, and a sync(2) after it puts them on the disk, as
// upgrade flushes the directories of its deletions; cp, sync, rm and sync
// together are the same work as upgrade's, done durably. (upgrade keeps
// each 1.0 file in its backup by a second name, so its deletes free no
// blocks; the rm frees them.)
//
// Memory: one game with a player file of 10 records against one with about
// 1 GB (3.3 million records), ru_maxrss of the child from wait4. A child
// forked from this benchmark starts with the benchmark's own resident pages
// counted, so /bin/true forked the same way is reported as the floor.
//
// Usage: upgrade_bench [--upgrade PATH] [--scratch DIR] [--reps N]
//                      [--games N] [--records N] [--big-records N]
//                      [--mem-reps N] [--quick] [--no-header]
//
// --quick: 32 games of 2,000 players and a 0.1 GB file, for a short run.
// --reps counts the runs of upgrade and of cp each (default 3), --mem-reps
// the runs of each memory case (default 2).
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bench_util.h"
#include "upgrade/convert_players.h"

namespace fs = std::filesystem;
using bench::NowMs;
using bench::Series;

namespace {

constexpr std::string_view kQuestion = "update your files now?";
constexpr std::string_view kAllDone = "All done!";
constexpr std::string_view kBar = "\u2502";         // sweep 2, game 0
constexpr std::string_view kLightShade = "\u2591";  // sweeps 1 and 3, game 0
constexpr int kLimitMs = 30 * 60 * 1000;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "upgrade_bench: %s\n", what.c_str());
  std::exit(1);
}

// ---------------------------------------------------------------------------
// The data of version 1.0.

uint32_t g_seed = 2024;
uint32_t Rnd(uint32_t n) {
  g_seed = g_seed * 1103515245u + 12345u;
  return (g_seed >> 8) % n;
}

void PutText(uint8_t* field, std::string_view text) {
  field[0] = static_cast<uint8_t>(text.size());
  std::memcpy(field + 1, text.data(), text.size());
}

// Players as the add-on keeps them: a name of up to 50 characters, six
// small values, two 32-bit amounts, the 8-bit value that 1.5 widens, a
// 16-bit and an 8-bit value, and a text of up to 255 characters; the bytes
// behind each text are zero.
std::vector<uint8_t> MakePlayers(size_t count) {
  static const char* kFirst[] = {"Grim", "Sir", "Lady", "Old", "Red", "Black", "Mad", "Young", "Sly", "Iron"};
  static const char* kSecond[] = {"Barak", "Violet", "Seth",   "Turgon",   "Aragorn", "Gwen",
                                  "Osric", "Halder", "Tamsin", "Morgrave", "Elspeth", "Corwin"};
  static const char* kWords[] = {"slew", "the",  "red",  "dragon", "in",     "forest", "and",   "came",   "back",
                                 "with", "gold", "gems", "for",    "Violet", "tavern", "night", "skulls", "of"};
  using O = upgrade::OldPlayerRecord;
  g_seed = 2024;  // the same players for the same count
  std::vector<uint8_t> out(count * O::kSize, 0);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* r = out.data() + i * O::kSize;
    std::string name = std::string(kFirst[Rnd(10)]) + " " + kSecond[Rnd(12)] + " the " + std::to_string(i);
    if (Rnd(20) == 0) name += " of the Hollow of the Korvane, Slayer of Many";
    if (name.size() > 50) name.resize(50);
    PutText(r + O::kName, name);
    for (size_t b = 0; b < 6; ++b) r[O::kBytes + b] = static_cast<uint8_t>(Rnd(100));
    uint32_t gold = Rnd(2000000000u), exp = Rnd(100000000u);
    std::memcpy(r + O::kLong1, &gold, 4);
    r[O::kSmall] = static_cast<uint8_t>(Rnd(256));
    std::memcpy(r + O::kLong2, &exp, 4);
    uint16_t word = static_cast<uint16_t>(Rnd(65536));
    std::memcpy(r + O::kWord, &word, 2);
    r[O::kByte] = static_cast<uint8_t>(Rnd(12));
    std::string text;
    size_t want = 20 + Rnd(236);
    while (text.size() < want) text += std::string(kWords[Rnd(18)]) + " ";
    text.resize(want);
    PutText(r + O::kText, text);
  }
  return out;
}

// A 1.0 configuration: LordPath, SysopName and the reserved block.
std::string OldConfig(int n) {
  std::string rec(777, '\0');
  auto field = [&rec](size_t at, std::string_view text) {
    rec[at] = static_cast<char>(text.size());
    rec.replace(at + 1, text.size(), text);
  };
  field(0, "C:\\LORD");
  field(256, "Sysop of game " + std::to_string(n));
  for (size_t i = 512; i < 777; ++i) rec[i] = static_cast<char>((i * 7 + static_cast<size_t>(n)) & 0xff);
  return rec;
}

std::string OldLaunchLine(int n) { return "C:\\DOORS\\KORV\\Korvane /N* /E " + std::to_string(n); }
std::string NewLaunchLinePart(int n) { return "Go-HOTK.BAT /N* /E " + std::to_string(n); }

// LORD's list: a few other add-ons around the 1.0 entries of the games.
std::string OldList(int games) {
  std::string list;
  auto line = [&list](const std::string& s) { list += s + "\r\n"; };
  line("CALL C:\\BBS\\DOORS\\IGM\\DARKCAV\\START.BAT /N* /E 1 C:\\BBS\\NODE1\\DOOR.SYS");
  line("`2The `0Dark Cavern `7(v2.1) `8by Barak Software");
  line("CALL C:\\BBS\\DOORS\\IGM\\XMAS\\XMAS.EXE /N*");
  line("`2A `%Christmas `2Visit");
  for (int n = 0; n < games; ++n) {
    line(OldLaunchLine(n));
    line("`2Hollow of the `0Korvane `7(game " + std::to_string(n) + ")");
  }
  line("CALL C:\\BBS\\DOORS\\IGM\\FAIRY\\FAIRY.BAT /N*");
  line("`2The `5Fairy `2Glade");
  return list;
}

void WriteAll(const fs::path& path, const void* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Fail("cannot create " + path.string());
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t w = write(fd, p, size);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) Fail("cannot write " + path.string());
    p += w;
    size -= static_cast<size_t>(w);
  }
  close(fd);
}

void WriteAll(const fs::path& path, std::string_view s) { WriteAll(path, s.data(), s.size()); }

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

struct TreeShape {
  int games = 256;
  size_t records = 10000;  // per player file
  int first_game = 0;
};

// A board of version 1.0 under scratch/name, written and then synced so
// that it lies clean in the page cache. `players` is one player file's
// bytes; a file of more records repeats them.
fs::path MakeTree(const fs::path& scratch, const std::string& name, const std::string& upgrade_exe,
                  const TreeShape& shape, const std::vector<uint8_t>& players) {
  fs::path root = bench::FreshDir(scratch, name);
  fs::path prog = root / "DOORS" / "KORV";
  fs::create_directories(prog);
  fs::create_directories(root / "LORD");
  fs::copy_file(upgrade_exe, prog / "upgrade");
  fs::permissions(prog / "upgrade", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
  const size_t per_block = players.size() / upgrade::OldPlayerRecord::kSize;
  for (int n = shape.first_game; n < shape.first_game + shape.games; ++n) {
    fs::path dir = prog / ("Korv" + std::to_string(n));
    fs::create_directories(dir);
    WriteAll(dir / "Korvane.Cfg", OldConfig(n));
    fs::path file = dir / "Players.Krv";
    if (shape.records <= per_block) {
      WriteAll(file, players.data(), shape.records * upgrade::OldPlayerRecord::kSize);
    } else {
      int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) Fail("cannot create " + file.string());
      for (size_t left = shape.records; left > 0;) {
        size_t take = std::min(left, per_block);
        size_t bytes = take * upgrade::OldPlayerRecord::kSize;
        if (write(fd, players.data(), bytes) != static_cast<ssize_t>(bytes)) Fail("cannot write " + file.string());
        left -= take;
      }
      close(fd);
    }
  }
  std::string list = OldList(shape.first_game + shape.games);
  WriteAll(root / "LORD" / "3rdparty.dat", list);
  sync();
  return root;
}

// What a finished upgrade must have left: every game converted, no 1.0 or
// temporary player file, every 1.0 line of the list replaced, and the 1.0
// files of the first and last games in the backup of run 1. The first and
// last records of the first and last games are checked field by field.
void CheckConverted(const fs::path& root, const TreeShape& shape, const std::vector<uint8_t>& players) {
  using O = upgrade::OldPlayerRecord;
  using P = upgrade::PlayerRecord;
  const size_t per_block = players.size() / O::kSize;
  fs::path prog = root / "DOORS" / "KORV";
  for (int n = shape.first_game; n < shape.first_game + shape.games; ++n) {
    fs::path dir = prog / ("Korv" + std::to_string(n));
    if (fs::exists(dir / "Players.Krv") || fs::exists(dir / "NewPlay.Krv"))
      Fail("game " + std::to_string(n) + ": a 1.0 or temporary player file is left");
    // The 1.5 file is made where none stood: under the name DOS stores.
    if (fs::file_size(dir / "PLAYER.KRV") != shape.records * P::kSize)
      Fail("game " + std::to_string(n) + ": PLAYER.KRV has the wrong size");
    if (fs::file_size(dir / "Korvane.Cfg") != 1033)
      Fail("game " + std::to_string(n) + ": Korvane.Cfg is not 1033 bytes");
    if (n != shape.first_game && n != shape.first_game + shape.games - 1) continue;
    // In the backup of the run that converted it: the first, or the one
    // after a run that was stopped.
    bool kept_whole = false;
    std::error_code ec;
    for (const auto& run : fs::directory_iterator(prog / "HOTK10.BAK", ec)) {
      const fs::path kept = run.path() / "C" / "DOORS" / "KORV" / ("Korv" + std::to_string(n));
      kept_whole |= fs::file_size(kept / "Players.Krv", ec) == shape.records * O::kSize &&
                    fs::file_size(kept / "Korvane.Cfg", ec) == 777;
    }
    if (!kept_whole) Fail("game " + std::to_string(n) + ": its 1.0 files are not in the backup");
    std::ifstream f(dir / "PLAYER.KRV", std::ios::binary);
    for (size_t i : {size_t{0}, shape.records - 1}) {
      if (shape.records == 0) break;
      upgrade::OldPlayerRecord old;
      std::memcpy(old.bytes.data(), players.data() + (i % per_block) * O::kSize, O::kSize);
      upgrade::PlayerRecord want = upgrade::ConvertPlayerRecord(old), got;
      f.seekg(static_cast<std::streamoff>(i * P::kSize));
      f.read(reinterpret_cast<char*>(got.bytes.data()), P::kSize);
      if (got.bytes != want.bytes)
        Fail("game " + std::to_string(n) + ": record " + std::to_string(i) + " is not converted right");
    }
  }
  std::string list = Slurp(root / "LORD" / "3rdparty.dat");
  for (int n = shape.first_game; n < shape.first_game + shape.games; ++n) {
    if (list.find(OldLaunchLine(n) + "\r\n") != std::string::npos)
      Fail("LORD's list still holds the 1.0 line of game " + std::to_string(n));
    if (list.find(NewLaunchLinePart(n) + "\r\n") == std::string::npos)
      Fail("LORD's list lacks the 1.5 line of game " + std::to_string(n));
  }
}

// ---------------------------------------------------------------------------
// Running upgrade on a pseudo-terminal.

std::vector<std::string> BaseEnv() {
  std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  for (const char* var : {"PATH", "HOME"}) {
    if (const char* v = std::getenv(var)) env.push_back(std::string(var) + "=" + v);
  }
  return env;
}

struct UpgradeRun {
  double wall_ms = 0;     // fork to exit
  double sweep1_ms = -1;  // answer to the first bar character
  double sweep2_ms = -1;  // first bar character to the first shade after it
  double sweep3_ms = -1;  // that shade to "All done!"
  long maxrss_kib = 0;
  double cpu_ms = 0;
};

// Starts `exe` on an 80 x 25 pseudo-terminal in `cwd` with `env`, answers
// "y" to the question, and reads to the end. With `answer` false the
// program is expected to end by itself (the floor run of /bin/true). With
// `stop_signal`, the program is sent that signal `stop_after_ms` into its
// third sweep, while configurations wait under their locks, and may end
// as the signal ends it.
UpgradeRun RunOnPty(const std::string& exe, const std::vector<std::string>& env, const std::string& cwd, bool answer,
                    int stop_signal = 0, double stop_after_ms = 0) {
  int fd = -1;
  const double t0 = NowMs();
  pid_t pid = bench::StartOnPty(exe, env, cwd, &fd);
  if (pid < 0) Fail("forkpty failed");

  std::string out;
  bool answered = !answer;
  double t_answer = -1, t_bar = -1, t_shade = -1, t_done = -1;
  size_t bar_at = std::string::npos;
  bool stopped = false;
  for (;;) {
    if (stop_signal != 0 && !stopped && t_shade >= 0 && NowMs() - t0 - t_shade >= stop_after_ms) {
      kill(pid, stop_signal);
      stopped = true;
    }
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, stop_signal != 0 && !stopped ? 1 : 1000);
    if (r < 0 && errno != EINTR) break;
    if (NowMs() - t0 > kLimitMs) {
      kill(pid, SIGKILL);
      Fail("upgrade did not end within 30 minutes");
    }
    if (r <= 0) continue;
    bool eof = false;
    for (;;) {
      char buf[65536];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        out.append(buf, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) break;
      eof = true;  // EIO: the child's side is closed
      break;
    }
    const double now = NowMs() - t0;
    if (!answered && out.find(kQuestion) != std::string::npos) {
      if (write(fd, "y", 1) != 1) Fail("cannot send the answer");
      answered = true;
      t_answer = NowMs() - t0;
      out.clear();  // from here on only the sweeps' output is searched
    } else if (answered && answer) {
      if (t_bar < 0 && (bar_at = out.find(kBar)) != std::string::npos) t_bar = now;
      if (t_bar >= 0 && t_shade < 0 && out.find(kLightShade, bar_at) != std::string::npos) t_shade = now;
      if (t_done < 0 && out.find(kAllDone) != std::string::npos) t_done = now;
    }
    if (eof) break;
  }
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) Fail("wait4 failed");
  UpgradeRun run;
  run.wall_ms = NowMs() - t0;
  close(fd);
  if (stop_signal != 0) {
    if (!stopped) Fail("upgrade ended before the signal could stop it");
    return run;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Fail(exe + " ended with status " + std::to_string(status) +
         "; its last output: " + out.substr(out.size() > 300 ? out.size() - 300 : 0));
  }
  if (answer && t_done < 0) Fail("upgrade ended without \"All done!\"");
  if (answer && t_bar >= 0 && t_shade >= 0) {
    run.sweep1_ms = t_bar - t_answer;
    run.sweep2_ms = t_shade - t_bar;
    run.sweep3_ms = t_done - t_shade;
  }
  run.maxrss_kib = ru.ru_maxrss;
  auto ms = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) * 1e3 + static_cast<double>(tv.tv_usec) / 1e3;
  };
  run.cpu_ms = ms(ru.ru_utime) + ms(ru.ru_stime);
  return run;
}

UpgradeRun RunUpgrade(const fs::path& root, int stop_signal = 0, double stop_after_ms = 0) {
  fs::path prog = root / "DOORS" / "KORV";
  std::vector<std::string> env = BaseEnv();
  env.push_back("DOS_DRIVE_C=" + root.string());
  return RunOnPty((prog / "upgrade").string(), env, prog.string(), true, stop_signal, stop_after_ms);
}

// The lock files and new files that a stopped run left in the tree.
int Leftovers(const fs::path& root) {
  int n = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string name = e.path().filename().string();
    n += name.ends_with("X") || name.find(".$$$") != std::string::npos;
  }
  return n;
}

double TimeSync() {
  double t = NowMs();
  sync();
  return NowMs() - t;
}

struct ToolRun {
  double wall_ms = 0;
  double cpu_ms = 0;
};

// One fork/exec of `exe` with `args`; its wall and processor time.
ToolRun TimeTool(const char* exe, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  double t = NowMs();
  pid_t pid = fork();
  if (pid == 0) {
    execv(exe, argv.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  ToolRun run;
  run.wall_ms = NowMs() - t;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail(std::string(exe) + " failed");
  auto ms = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) * 1e3 + static_cast<double>(tv.tv_usec) / 1e3;
  };
  run.cpu_ms = ms(ru.ru_utime) + ms(ru.ru_stime);
  return run;
}

// One cp -r of every Korv<n> directory of the tree into `dest`.
ToolRun TimeCp(const fs::path& root, const TreeShape& shape, const fs::path& dest) {
  std::vector<std::string> args = {"cp", "-r"};
  for (int n = shape.first_game; n < shape.first_game + shape.games; ++n) {
    args.push_back((root / "DOORS" / "KORV" / ("Korv" + std::to_string(n))).string());
  }
  args.push_back(dest.string());
  return TimeTool("/bin/cp", std::move(args));
}

// One rm of every game's 1.0 player file, as upgrade deletes them.
ToolRun TimeRm(const fs::path& root, const TreeShape& shape) {
  std::vector<std::string> args = {"rm"};
  for (int n = shape.first_game; n < shape.first_game + shape.games; ++n) {
    args.push_back((root / "DOORS" / "KORV" / ("Korv" + std::to_string(n)) / "Players.Krv").string());
  }
  return TimeTool("/bin/rm", std::move(args));
}

}  // namespace

int main(int argc, char** argv) {
  fs::path self = bench::SelfDir();
  std::string upgrade_exe = (self.parent_path() / "bin" / "upgrade").string();
  fs::path scratch = self / "scratch";
  int reps = 3, mem_reps = 2;
  TreeShape board;
  size_t big_records = 3300000, small_records = 10;
  bool header = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--upgrade")
      upgrade_exe = fs::absolute(next()).string();  // the child starts it from another directory
    else if (a == "--scratch")
      scratch = next();
    else if (a == "--reps")
      reps = std::atoi(next().c_str());
    else if (a == "--mem-reps")
      mem_reps = std::atoi(next().c_str());
    else if (a == "--games")
      board.games = std::atoi(next().c_str());
    else if (a == "--records")
      board.records = std::strtoul(next().c_str(), nullptr, 10);
    else if (a == "--big-records")
      big_records = std::strtoul(next().c_str(), nullptr, 10);
    else if (a == "--quick") {
      board.games = 32;
      board.records = 2000;
      big_records = 330000;
    } else if (a == "--no-header")
      header = false;
    else {
      std::fprintf(stderr,
                   "usage: %s [--upgrade PATH] [--scratch DIR] [--reps N] [--games N] [--records N] "
                   "[--big-records N] [--mem-reps N] [--quick] [--no-header]\n",
                   argv[0]);
      return 2;
    }
  }
  if (board.games < 1 || board.games > 256 || reps < 1 || mem_reps < 1 || board.records < 1) Fail("bad sizes");
  signal(SIGPIPE, SIG_IGN);
  // Large buffers always from mmap, so that they leave this process when
  // freed: a forked child counts every page this process still holds.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  fs::create_directories(scratch);
  scratch = fs::canonical(scratch);
  if (!fs::exists(upgrade_exe)) Fail("no upgrade binary at " + upgrade_exe);

  // 1. The board: upgrade against cp -r, each on a tree of its own.
  Series up_ms, up_cpu_ms, up_sync_ms, cp_ms, cp_cpu_ms, cp_sync_ms, cp_total_ms, rm_ms, rm_sync_ms, s1, s2, s3,
      ratio_each, ratio_durable, ratio_with_rm, ratio_same_work;
  double bytes = 0;
  {
    const std::vector<uint8_t> players = MakePlayers(std::min<size_t>(board.records, 10000));
    for (int rep = 0; rep < reps; ++rep) {
      double up = 0, cp = 0, cps = 0, rm = 0, rms = 0;
      for (int turn = 0; turn < 2; ++turn) {
        const bool upgrade_now = (turn == 0) == (rep % 2 == 0);
        fs::path root = MakeTree(scratch, "upgrade-board", upgrade_exe, board, players);
        if (upgrade_now) {
          UpgradeRun r = RunUpgrade(root);
          up_sync_ms.Add(TimeSync());
          CheckConverted(root, board, players);
          up = r.wall_ms;
          up_ms.Add(up);
          up_cpu_ms.Add(r.cpu_ms);
          if (r.sweep1_ms >= 0) {
            s1.Add(r.sweep1_ms);
            s2.Add(r.sweep2_ms);
            s3.Add(r.sweep3_ms);
          }
        } else {
          fs::path dest = bench::FreshDir(scratch, "upgrade-copy");
          ToolRun c = TimeCp(root, board, dest);
          cp = c.wall_ms;
          cps = TimeSync();
          cp_ms.Add(cp);
          cp_cpu_ms.Add(c.cpu_ms);
          cp_sync_ms.Add(cps);
          cp_total_ms.Add(cp + cps);
          bytes = 0;
          for (const auto& e : fs::recursive_directory_iterator(dest)) {
            if (e.is_regular_file()) bytes += static_cast<double>(e.file_size());
          }
          rm = TimeRm(root, board).wall_ms;
          rm_ms.Add(rm);
          rms = TimeSync();
          rm_sync_ms.Add(rms);
          fs::remove_all(dest);
        }
        fs::remove_all(root);
      }
      ratio_each.Add(up / cp);
      ratio_durable.Add(up / (cp + cps));
      ratio_with_rm.Add(up / (cp + cps + rm));
      ratio_same_work.Add(up / (cp + cps + rm + rms));
    }
  }

  // 2. A run stopped while configurations wait under their locks, by a
  // signal it can catch and by one it cannot, and the run after it, which
  // must not wait for what the stopped one left.
  struct Stop {
    const char* name;
    int sig;
    Series left, rerun_ms;
  } stops[] = {{"SIGTERM", SIGTERM, {}, {}}, {"SIGKILL", SIGKILL, {}, {}}};
  {
    const std::vector<uint8_t> players = MakePlayers(std::min<size_t>(board.records, 10000));
    for (int rep = 0; rep < reps; ++rep) {
      for (Stop& stop : stops) {
        fs::path root = MakeTree(scratch, "upgrade-stopped", upgrade_exe, board, players);
        RunUpgrade(root, stop.sig, 40);
        stop.left.Add(Leftovers(root));
        stop.rerun_ms.Add(RunUpgrade(root).wall_ms);
        CheckConverted(root, board, players);
        if (Leftovers(root) != 0) Fail("the run after a stopped one left files behind");
        fs::remove_all(root);
      }
    }
  }

  // 3. Memory: one game with a small and one with a 1 GB player file. The
  // player bytes are built in blocks and given back before each run, so the
  // fork starts from this program's ordinary size.
  Series rss_small, rss_big, rss_floor, big_ms, rss_diff;
  fs::path floor_dir = bench::FreshDir(scratch, "upgrade-floor");
  auto floor = [&] {
    malloc_trim(0);
    rss_floor.Add(static_cast<double>(RunOnPty("/bin/true", BaseEnv(), floor_dir.string(), false).maxrss_kib));
  };
  auto one_game = [&](size_t records, const char* name) {
    TreeShape shape;
    shape.games = 1;
    shape.first_game = 1;
    shape.records = records;
    fs::path root;
    {
      const std::vector<uint8_t> block = MakePlayers(std::min<size_t>(records, 10000));
      root = MakeTree(scratch, name, upgrade_exe, shape, block);
    }
    malloc_trim(0);
    UpgradeRun r = RunUpgrade(root);
    {
      const std::vector<uint8_t> block = MakePlayers(std::min<size_t>(records, 10000));
      CheckConverted(root, shape, block);
    }
    fs::remove_all(root);
    return r;
  };
  for (int i = 0; i < mem_reps; ++i) {
    floor();
    rss_small.Add(static_cast<double>(one_game(small_records, "upgrade-small").maxrss_kib));
    floor();
    UpgradeRun r = one_game(big_records, "upgrade-big");
    rss_big.Add(static_cast<double>(r.maxrss_kib));
    big_ms.Add(r.wall_ms);
  }
  fs::remove_all(floor_dir);
  rss_diff.Add(rss_big.Avg() - rss_small.Avg());

  if (header) bench::PrintHeader();
  char size[64];
  std::snprintf(size, sizeof size, "%.0f MB copied", bytes / 1e6);
  const std::string board_text = std::to_string(board.games) + " games x " + std::to_string(board.records);
  bench::PrintRow("upgrade, " + board_text, "upgrade", up_ms, "ms", "<= 1.2 x cp+sync+rm+sync", 0);
  bench::PrintRow("cp -r of the game dirs", "cp", cp_ms, "ms", size, 0);
  bench::PrintRow("upgrade / cp (each run)", "upgrade", ratio_each, "x", "", 2);
  bench::PrintRow("  sweep 1: LORD's list x games", "upgrade", s1, "ms", "", 0);
  bench::PrintRow("  sweep 2: player files", "upgrade", s2, "ms", "", 0);
  bench::PrintRow("  sweep 3: configurations", "upgrade", s3, "ms", "", 0);
  bench::PrintRow("  CPU of upgrade (user + sys)", "upgrade", up_cpu_ms, "ms", "", 0);
  bench::PrintRow("  CPU of cp (user + sys)", "cp", cp_cpu_ms, "ms", "", 0);
  bench::PrintRow("  sync(2) right after upgrade", "upgrade", up_sync_ms, "ms", "", 0);
  bench::PrintRow("  sync(2) right after cp", "cp", cp_sync_ms, "ms", "", 0);
  bench::PrintRow("cp -r, then sync(2)", "cp", cp_total_ms, "ms", "", 0);
  bench::PrintRow("upgrade / (cp + sync) (each run)", "upgrade", ratio_durable, "x", "", 2);
  bench::PrintRow("  rm of the 1.0 player files", "rm", rm_ms, "ms", "after cp + sync", 0);
  bench::PrintRow("upgrade / (cp + sync + rm) (each run)", "upgrade", ratio_with_rm, "x", "", 2);
  bench::PrintRow("  sync(2) after the rm", "rm", rm_sync_ms, "ms", "", 0);
  bench::PrintRow("upgrade / (cp + sync + rm + sync) (each run)", "upgrade", ratio_same_work, "x", "<= 1.2", 2);
  for (const Stop& stop : stops) {
    bench::PrintRow(std::string("stopped by ") + stop.name + " in sweep 3: left", "upgrade", stop.left, "files", "", 0);
    bench::PrintRow("  the run after it", "upgrade", stop.rerun_ms, "ms", "no lock wait", 0);
  }
  bench::PrintRow("peak memory, " + std::to_string(small_records) + " records", "upgrade", rss_small, "KiB",
                  "= 1 GB file", 0);
  char big_text[64];
  std::snprintf(big_text, sizeof big_text, "peak memory, %.2f GB file", static_cast<double>(big_records) * 325 / 1e9);
  bench::PrintRow(big_text, "upgrade", rss_big, "KiB", "= small file", 0);
  bench::PrintRow("  big minus small (means)", "upgrade", rss_diff, "KiB", "about 0", 0);
  bench::PrintRow("  floor: /bin/true forked alike", "true", rss_floor, "KiB", "", 0);
  bench::PrintRow("  wall time of the big file", "upgrade", big_ms, "ms", "", 0);
  return 0;
}
