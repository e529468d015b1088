// A kit machine for tests: a scratch directory tree as drive C:, the real
// host file system behind a fault-injecting wrapper, a scripted terminal
// and a clock that moves only when slept.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "host/posix_host_fs.h"
#include "host/posix_host_process.h"

namespace testing_support {

/// Thrown where the program would end.
struct ProgramEnded {
  int code;
  std::string text;  // what it wrote to standard output
};

/// Thrown when the program asks for a key the script does not have.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the program waits for a key the script does not have") {}
};

/// Thrown by FaultyHostFs at the chosen operation: the program stops dead
/// there, as if it were killed. The host gives back the locks of its lock
/// files, and the next program on the same machine runs as a new process.
struct SimulatedCrash {};

/// Thrown when a program goes on far longer than any run of the kit takes
/// (file calls or sleeps beyond a bound): it hangs.
struct Hung : std::runtime_error {
  explicit Hung(const std::string& what) : std::runtime_error(what) {}
};

/// A message as one line: the notes are broken into lines of 80 columns.
std::string OneLine(std::string text);
/// True when no line of `text` takes more than 80 columns (a UTF-8
/// character is one).
bool FitsIn80Columns(const std::string& text);
/// A report's lines joined by single spaces, as one line: to find a
/// sentence whatever its line breaks.
std::string Flat(const std::string& text);

class ScriptedTerminal final : public platform::Terminal {
 public:
  static constexpr int kBreak = 1000;   // Ctrl-C at this point of the script
  static constexpr int kHangUp = 1001;  // the terminal goes away here

  /// Adds a key to the script: a byte, an extended key (key::kUp...) as 0
  /// and its scan code, kBreak or kHangUp.
  void Push(int key);
  void Keys(std::initializer_list<int> keys) {
    for (int k : keys) Push(k);
  }
  /// Each character of `text` as a key.
  void Type(const std::string& text);
  /// Ctrl-C pressed now, while the program is busy.
  void PressBreak() { break_ = true; }
  size_t keys_left() const { return keys_.size(); }

  void Present(const platform::TextScreen& screen) override { shown_ = screen; }
  int ReadKey(int timeout_ms) override;
  bool TakeBreak() override {
    bool b = break_;
    break_ = false;
    return b;
  }
  void Restore() override { ++restores_; }

  /// What the terminal showed when the program asked for each key press
  /// (an extended key is one press).
  const std::vector<platform::TextScreen>& at_key() const { return at_key_; }
  const platform::TextScreen& shown() const { return shown_; }
  int restores() const { return restores_; }

 private:
  std::deque<int> keys_;
  std::vector<platform::TextScreen> at_key_;
  platform::TextScreen shown_;
  bool break_ = false;
  bool after_zero_ = false;
  int restores_ = 0;
};

class FakeClock final : public platform::Clock {
 public:
  static constexpr int kMaxSleeps = 20000;  // ten minutes of lock polls: a hang

  uint64_t Ticks() override { return start_ + slept_ms_ * 1193182 / 65536000; }
  void Sleep(int ms) override {
    slept_ms_ += static_cast<uint64_t>(ms);
    if (++sleeps_ > kMaxSleeps) throw Hung("the program sleeps on and on");
    if (on_sleep) on_sleep();
  }
  int sleeps() const { return sleeps_; }
  uint64_t slept_ms() const { return slept_ms_; }
  /// Called after each sleep.
  std::function<void()> on_sleep;

 private:
  uint64_t start_ = 0x1800B0 - 20;  // any moment: waits count from their own start
  uint64_t slept_ms_ = 0;
  int sleeps_ = 0;
};

/// The real host file system with one chosen operation made to fail. The
/// operations counted are those that open a file, move data, change
/// something or close; queries (stat, listing, seek, size, a look at a
/// lock, the opening of a directory) are not, nor the close of a deleted
/// file that the program does not wait for, nor the host's lock taken or
/// given back. Its files bear no exit mark (a test process is no program
/// that a signal ends). It can also keep, in the manner of a power-failure
/// file system, what of a tree is on the disk: the data of a file as it
/// stood at its last flush (fsync), and the entries of a directory (names
/// created, renamed, removed) as they stood at its last flush; a simulated
/// power failure then leaves just that. Its flushes (fsync) never wait for
/// the real disk: no test needs the bytes there, only the model of them.
class FaultyHostFs final : public platform::HostFs, public platform::HostProcess {
 public:
  enum class Fault { kNone, kErrno, kShortWrite, kCrash };
  static constexpr long kMaxCalls = 5000000;  // far beyond any run: a hang

  FaultyHostFs();
  ~FaultyHostFs() override;

  /// Makes the `k`-th counted operation from now fail (1 is the next one).
  void FailAt(int k, Fault fault, int err = 0) {
    fail_at_ = count_ + k;
    fault_ = fault;
    errno_ = err;
  }
  void Clear() { fault_ = Fault::kNone; }
  /// Called before each counted operation with its name ("rename"...) and
  /// the host path it works on (empty for operations on an open file).
  std::function<void(const std::string& op, const std::string& path)> on_op;
  /// Called before every call that names an entry (a query too: a look, a
  /// listing, the opening of a directory) with the host path of that entry.
  std::function<void(const std::string& path)> on_call;
  /// The number of counted operations so far.
  int count() const { return count_; }
  /// Host directories that take no new entry and give none up, as those
  /// of another user: MayWrite says so of them, and a create, a removal or
  /// a rename of an entry in one fails with EACCES.
  std::set<std::string> not_writable;
  /// Host directories that may be searched but not read, as those of
  /// another user without the read bit (which root's runs never meet): a
  /// listing of one fails with EACCES.
  std::set<std::string> not_listable;
  /// Host directories, with all below them, that take no second name of a
  /// file: a link into one fails with the errno given (EXDEV as on another
  /// file system, EPERM or EOPNOTSUPP as on one without hard links).
  std::map<std::string, int> refuse_links;
  /// The host path of the open file or directory `fd`, as the host tells it.
  static std::string PathOf(int fd);
  /// For the tests: the entry at the host path `path` itself, as this host
  /// tells it (its times in whole seconds once they tick so).
  int Lstat(const std::string& path, platform::HostStat* st);

  /// Starts keeping what of the tree at `root` is on the disk: all of it,
  /// as it stands now.
  void TrackDurability(const std::string& root);
  /// The power fails: the tree becomes what was on the disk, and keeping
  /// starts again from there. The machine starts anew: everything on the
  /// disk is from before its start.
  void PowerLoss();

  /// As its process seam: this program's process number, unique among the
  /// machines of a test and no real process's, alive while its machine
  /// lives and until its program is killed.
  int64_t ProcessId() override { return id_; }
  bool ProcessAlive(int64_t id) override;
  uint32_t EffectiveUser() override { return real_process_.EffectiveUser(); }
  std::string UserName(uint32_t id) override { return real_process_.UserName(id); }
  std::string HostName() override { return "testhost"; }
  /// Makes the machine seem to have started at `ns` (since 1970).
  void set_boot_time(int64_t ns) { boot_ = ns; }
  /// From now on every time of a file or directory is told in whole
  /// seconds, as ext2 with small inodes, FAT or a server's clock keep
  /// them: two changes within one second leave a directory's times as
  /// they were. The seconds are counted from half a second ago, so that
  /// what a test does at once falls in one of them.
  void TickInWholeSeconds();
  /// The real boot time, or the moment of the last PowerLoss.
  int64_t BootTime() override { return boot_ != 0 ? boot_ : real_process_.BootTime(); }
  int64_t FilesNow() override { return real_.FilesNow(); }

  int OpenRoot(const std::string& p, int* dir) override;
  int OpenDir(int dir, const std::string& n, bool follow, int* sub) override;
  int StatAt(int dir, const std::string& n, bool follow, platform::HostStat* st) override;
  int ListDir(int dir, std::vector<std::string>* n) override;
  int Open(int dir, const std::string& n, platform::HostOpen m, bool follow, int* fd) override;
  int Read(int fd, void* buf, size_t n, size_t* got) override;
  int Write(int fd, const void* buf, size_t n, size_t* put) override;
  int Seek(int fd, uint64_t pos) override;
  int Fstat(int fd, platform::HostStat* st) override;
  /// A flush (fsync) answers as the host's does, without its wait for the
  /// disk: what it keeps is what the model of the disk keeps.
  int Sync(int fd) override;
  /// Nothing to start: the writes stay where they are until a flush.
  void StartWriteback(int) override { Call(); }
  int CopyAccess(int from, int fd) override;
  int SetMode(int fd, uint32_t mode) override;
  int MayWrite(int dir, const std::string& n) override;
  int Close(int fd) override;
  /// Not counted: a handle of a deleted file that was only read has
  /// nothing left to lose, and no answer that anybody waits for.
  void CloseWhenIdle(int fd) override {
    Call();
    (void)real_.Close(fd);
  }
  int Unlink(int dir, const std::string& n) override;
  int UnlinkSeen(int dir, const std::string& n, const platform::HostStat& seen) override;
  int Mkdir(int dir, const std::string& n, int* sub) override;
  int Rename(int from_dir, const std::string& a, int to_dir, const std::string& b, bool replace) override;
  int Link(int dir, const std::string& n, int to_dir, const std::string& to) override;
  /// Not counted, nor is the close of its handle: holding the host's lock
  /// changes nothing on the disk. The lock goes when the program is killed.
  int HoldLock(int fd) override;
  int ProbeLock(int fd) override;
  int ListedLock(int fd) override;
  int MarkForExit(int, const std::string&, int, bool) override { return 0; }
  void UnmarkForExit(const std::string&, const platform::HostStat&) override {}

 private:
  struct Durable;

  // Counts one operation; the errno to fail it with, or 0 to run it.
  int Tick(const char* op, const std::string& path = {});
  // The process has been killed: what the host does when a process ends.
  void Died();
  // Counts any call at all, against the hang bound.
  void Call();
  // Counts a call that names the entry `name` of `dir` ("" for `dir` itself).
  void CallAt(int dir, const std::string& name);
  // True when the directory `dir` takes no new entry and gives none up.
  bool Refused(int dir) const;
  // The times of `st` as this host tells them.
  void Tell(platform::HostStat* st) const;

  platform::PosixHostFs real_;
  platform::PosixHostProcess real_process_;
  int64_t id_;
  int64_t boot_ = 0;
  std::set<int> lock_fds_;   // handles that hold the host's lock, while open
  std::set<int> hold_fds_;   // those that were opened to hold it alone, whose close is not counted
  int64_t tick_origin_ = 0;  // whole seconds from here on; 0: times as the disk keeps them
  std::unique_ptr<Durable> durable_;
  long calls_ = 0;
  int count_ = 0;
  int fail_at_ = 0;
  Fault fault_ = Fault::kNone;
  int errno_ = 0;
};

/// The host's lock (flock) on the file at a path, held as another program
/// holds it (a run of the kit on its new file, a program of the kind on
/// its lock file) until this goes or lets go.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path, bool shared = false);
  ~HeldFile() { LetGo(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  /// The holder removes the file, as a program removes its lock, and lets go.
  void RemoveAndLetGo();
  void LetGo();

 private:
  std::string path_;
  int fd_ = -1;
};

/// A scratch directory, removed with everything in it at the end.
class TempTree {
 public:
  TempTree();
  ~TempTree();
  const std::string& root() const { return root_; }
  /// Host path of `rel` ("LORD/3rdparty.dat") in the tree.
  std::string Path(const std::string& rel) const { return root_ + "/" + rel; }
  void Put(const std::string& rel, const std::string& bytes) const;
  std::string Get(const std::string& rel) const;
  /// The bytes of the file at the host path `path`; "<missing>" when none.
  static std::string ReadFile(const std::string& path);
  bool Exists(const std::string& rel) const;
  void MakeDir(const std::string& rel) const;
  void SetReadOnly(const std::string& rel, bool read_only) const;
  /// Every file under the tree, relative paths with their bytes.
  std::vector<std::pair<std::string, std::string>> Files() const;

 private:
  std::string root_;
};

/// The whole machine. Drive C: is the tree; the program lives in
/// C:\DOORS\KORV\ and runs from there unless told otherwise.
class Machine {
 public:
  explicit Machine(const std::string& program_dir_rel = "DOORS/KORV", const std::string& cwd_rel = "");
  /// A second machine on the tree of `other`, as a second program that
  /// runs at the same time on the same files.
  explicit Machine(Machine& other, const std::string& program_dir_rel = "DOORS/KORV");

  /// Runs `program` and returns how it ended; nullopt when it returned.
  std::optional<ProgramEnded> Run(const std::function<void(platform::Dos&)>& program);
  /// Runs `report` as the programs run a report (platform::RunReport), on
  /// this machine's files and drives, and returns its exit code.
  int Report(const std::function<int(platform::Dos&, std::string&)>& report, std::string& out);
  /// Maps drive `letter` to the directory `rel` of the tree (made when
  /// missing), for this machine's programs from now on.
  void MapDrive(char letter, const std::string& rel);

  /// Row y (1-based) of the screen as text, code page 437 bytes.
  std::string Row(int y) const { return dos->con().screen().RowText(y); }
  /// `n` characters of row y from column x.
  std::string Text(int x, int y, size_t n) const { return Row(y).substr(x - 1, n); }
  const platform::Cell& At(int x, int y) const { return dos->con().screen().At(x, y); }

  std::shared_ptr<TempTree> tree_owner;
  TempTree& tree;
  FaultyHostFs fs;
  ScriptedTerminal term;
  FakeClock clock;
  std::unique_ptr<platform::DosFiles> files;
  std::unique_ptr<platform::Dos> dos;

 private:
  Machine(std::shared_ptr<TempTree> tree, const std::string& program_dir_rel, const std::string& cwd_rel);
  void MakeDos();

  platform::DriveMap drives_;
  platform::DosPath cwd_;
  std::string program_path_;
};

/// How a run that may hang ended: as Machine::Run tells it, or hung.
struct GuardedEnd {
  std::optional<ProgramEnded> end;
  bool hung = false;
};
/// Runs `run` on `m` as Machine::Run does, a hang caught.
GuardedEnd RunGuarded(Machine& m, const std::function<void()>& run);

/// Keys for scripts; the extended ones arrive as 0 and their scan code.
namespace key {
inline constexpr int kExtended = 0x100;
inline constexpr int kEnter = 13;
inline constexpr int kEsc = 27;
inline constexpr int kBackspace = 8;
inline constexpr int kHome = kExtended | 71;
inline constexpr int kUp = kExtended | 72;
inline constexpr int kPgUp = kExtended | 73;
inline constexpr int kLeft = kExtended | 75;
inline constexpr int kRight = kExtended | 77;
inline constexpr int kDown = kExtended | 80;
inline constexpr int kPgDn = kExtended | 81;
inline constexpr int kF1 = kExtended | 59;
inline constexpr int kBreak = ScriptedTerminal::kBreak;
inline constexpr int kHangUp = ScriptedTerminal::kHangUp;
}  // namespace key

}  // namespace testing_support
