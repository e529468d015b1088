#include "machine.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>

#include <gtest/gtest.h>

#include "dos/report.h"

namespace testing_support {

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

bool FitsIn80Columns(const std::string& text) {
  size_t columns = 0;
  for (const char c : text) {
    if (c == '\n') {
      columns = 0;
    } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++columns > 80) {
      return false;
    }
  }
  return true;
}

std::string Flat(const std::string& text) {
  std::string flat;
  for (const char c : text) {
    const char d = c == '\n' ? ' ' : c;
    if (d != ' ' || flat.empty() || flat.back() != ' ') flat += d;
  }
  return flat;
}

namespace fs = std::filesystem;

void ScriptedTerminal::Push(int key) {
  if (key != kBreak && key != kHangUp && (key & key::kExtended)) {
    keys_.push_back(0);
    keys_.push_back(key & 0xFF);
  } else {
    keys_.push_back(key);
  }
}

void ScriptedTerminal::Type(const std::string& text) {
  for (char c : text) keys_.push_back(static_cast<uint8_t>(c));
}

int ScriptedTerminal::ReadKey(int timeout_ms) {
  if (keys_.empty()) {
    if (timeout_ms >= 0) return kNoKey;
    throw ScriptExhausted();
  }
  // An extended key is one press: no second picture for its scan code.
  if (!after_zero_) at_key_.push_back(shown_);
  int key = keys_.front();
  after_zero_ = key == 0;
  keys_.pop_front();
  if (key == kBreak) {
    break_ = true;
    return kInterrupted;
  }
  if (key == kHangUp) {
    keys_.push_front(kHangUp);  // gone for good: every later wait ends the same way
    return kHungUp;
  }
  return key;
}

namespace {

// The process numbers of the machines that exist now; above every real
// process number (at most 2^22 on Linux).
std::mutex g_ids_mutex;
std::set<int64_t> g_live_ids;
std::atomic<int64_t> g_next_id{(int64_t{1} << 22) + 1};

}  // namespace

// What of a tree is on the disk. Files and directories are known by an
// identity of their own, tied to the host's inode while they live (an
// inode number is reused once its file is gone).
struct FaultyHostFs::Durable {
  struct Node {
    bool dir = false;
    std::string data;  // a file's data as of its last flush
    mode_t mode = 0644;
  };

  std::string root;
  int root_id = 0;
  int next_id = 1;
  std::map<ino_t, int> live;                          // inode -> identity
  std::map<int, Node> nodes;                          // identity -> what is on the disk
  std::map<int, std::map<std::string, int>> entries;  // directory -> its entries on the disk

  bool Inside(const std::string& path) const {
    return path == root || path.compare(0, root.size() + 1, root + "/") == 0;
  }
  int IdOf(const struct stat& st) {
    auto [it, made] = live.try_emplace(st.st_ino, next_id);
    if (made) {
      ++next_id;
      nodes[it->second] = Node{S_ISDIR(st.st_mode), "", st.st_mode & 07777};
    }
    return it->second;
  }
  static std::string ReadAll(int fd) {
    std::string out;
    char buf[65536];
    off_t pos = 0;
    for (;;) {
      ssize_t n = ::pread(fd, buf, sizeof buf, pos);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
      pos += n;
    }
    return out;
  }
  // Takes the directory at `path` (and, when `deep`, all below it) as it
  // stands now for what is on the disk.
  void SyncDir(const std::string& path, bool deep) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    const int id = IdOf(st);
    auto& dir = entries[id];
    dir.clear();
    for (const auto& e : fs::directory_iterator(path)) {
      const std::string child = e.path().string();
      struct stat cs;
      if (::lstat(child.c_str(), &cs) != 0 || !(S_ISDIR(cs.st_mode) || S_ISREG(cs.st_mode))) continue;
      const int cid = IdOf(cs);
      dir[e.path().filename().string()] = cid;
      if (deep && S_ISDIR(cs.st_mode)) SyncDir(child, true);
      if (deep && S_ISREG(cs.st_mode)) {
        int fd = ::open(child.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
          nodes[cid].data = ReadAll(fd);
          ::close(fd);
        }
      }
    }
  }
  // The inode that goes away for good when the name `path` does (its last
  // name), or 0.
  ino_t Doomed(const std::string& path) const {
    struct stat st;
    if (!Inside(path) || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || st.st_nlink > 1) return 0;
    return st.st_ino;
  }
  void Build(const std::string& path, int dir_id) {
    for (const auto& [name, id] : entries[dir_id]) {
      const std::string child = path + "/" + name;
      const Node& node = nodes[id];
      if (node.dir) {
        fs::create_directory(child);
        Build(child, id);
        ::chmod(child.c_str(), node.mode);
      } else {
        std::ofstream(child, std::ios::binary) << node.data;
        ::chmod(child.c_str(), node.mode);
      }
    }
  }
};

FaultyHostFs::FaultyHostFs() : id_(g_next_id++) {
  std::lock_guard<std::mutex> lock(g_ids_mutex);
  g_live_ids.insert(id_);
}

FaultyHostFs::~FaultyHostFs() {
  std::lock_guard<std::mutex> lock(g_ids_mutex);
  g_live_ids.erase(id_);
}

bool FaultyHostFs::ProcessAlive(int64_t id) {
  {
    std::lock_guard<std::mutex> lock(g_ids_mutex);
    if (g_live_ids.contains(id)) return true;
  }
  return real_process_.ProcessAlive(id);
}

void FaultyHostFs::TrackDurability(const std::string& root) {
  durable_ = std::make_unique<Durable>();
  durable_->root = root;
  struct stat st;
  ::lstat(root.c_str(), &st);
  durable_->root_id = durable_->IdOf(st);
  durable_->SyncDir(root, true);
}

void FaultyHostFs::PowerLoss() {
  const std::string root = durable_->root;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  for (const auto& e : fs::directory_iterator(root)) fs::remove_all(e.path(), ec);
  durable_->Build(root, durable_->root_id);
  TrackDurability(root);
  // The machine starts once the files are there; what is made from now on
  // gets a later time than that.
  timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  boot_ = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec + 1;
  while (real_.FilesNow() <= boot_) ::usleep(500);
}

void FaultyHostFs::Call() {
  if (++calls_ > kMaxCalls) throw Hung("the program calls the file system on and on");
}

void FaultyHostFs::CallAt(int dir, const std::string& name) {
  Call();
  if (on_call) on_call(name.empty() || name == "." ? PathOf(dir) : PathOf(dir) + "/" + name);
}

// The handles stay open (the kit closes them when the next run takes their
// place), but their locks go, as the end of a process takes them away.
void FaultyHostFs::Died() {
  for (int fd : lock_fds_) ::flock(fd, LOCK_UN);
  std::lock_guard<std::mutex> lock(g_ids_mutex);
  g_live_ids.erase(id_);
  id_ = g_next_id++;
  g_live_ids.insert(id_);
}

int FaultyHostFs::Tick(const char* op, const std::string& path) {
  Call();
  try {
    if (on_op) on_op(op, path);
  } catch (const SimulatedCrash&) {
    Died();
    throw;
  }
  ++count_;
  if (fault_ == Fault::kNone || count_ != fail_at_) return 0;
  if (fault_ == Fault::kCrash) {
    fault_ = Fault::kNone;
    Died();
    throw SimulatedCrash{};
  }
  return fault_ == Fault::kShortWrite ? -1 : errno_;
}

std::string FaultyHostFs::PathOf(int fd) {
  char buf[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

namespace {

std::string In(int dir, const std::string& name) { return FaultyHostFs::PathOf(dir) + "/" + name; }

}  // namespace

int FaultyHostFs::Lstat(const std::string& path, platform::HostStat* st) {
  int dir = -1;
  const size_t slash = path.find_last_of('/');
  if (int err = real_.OpenRoot(slash == 0 ? "/" : path.substr(0, slash), &dir); err != 0) return err;
  const int err = real_.StatAt(dir, path.substr(slash + 1), false, st);
  (void)real_.Close(dir);
  if (err == 0) Tell(st);
  return err;
}

bool FaultyHostFs::Refused(int dir) const { return not_writable.contains(PathOf(dir)); }

void FaultyHostFs::TickInWholeSeconds() { tick_origin_ = real_.FilesNow() - 500000000; }

void FaultyHostFs::Tell(platform::HostStat* st) const {
  if (tick_origin_ == 0) return;
  constexpr int64_t kSecond = 1000000000;
  auto tick = [this](int64_t t) {
    const int64_t since = t - tick_origin_;
    return tick_origin_ + (since >= 0 ? since / kSecond : (since - kSecond + 1) / kSecond) * kSecond;
  };
  st->mtime_ns = tick(st->mtime_ns);
  st->ctime_ns = tick(st->ctime_ns);
}

int FaultyHostFs::OpenRoot(const std::string& p, int* dir) {
  Call();
  return real_.OpenRoot(p, dir);
}

int FaultyHostFs::OpenDir(int dir, const std::string& n, bool follow, int* sub) {
  CallAt(dir, n);
  return real_.OpenDir(dir, n, follow, sub);
}

int FaultyHostFs::StatAt(int dir, const std::string& n, bool follow, platform::HostStat* st) {
  CallAt(dir, n);
  const int err = real_.StatAt(dir, n, follow, st);
  if (err == 0) Tell(st);
  return err;
}

int FaultyHostFs::ListDir(int dir, std::vector<std::string>* n) {
  CallAt(dir, "");
  if (not_listable.contains(PathOf(dir))) return EACCES;
  return real_.ListDir(dir, n);
}

int FaultyHostFs::Seek(int fd, uint64_t pos) {
  Call();
  return real_.Seek(fd, pos);
}

int FaultyHostFs::Fstat(int fd, platform::HostStat* st) {
  Call();
  const int err = real_.Fstat(fd, st);
  if (err == 0) Tell(st);
  return err;
}

int FaultyHostFs::MayWrite(int dir, const std::string& n) {
  CallAt(dir, n);
  if (n == "." ? Refused(dir) : not_writable.contains(In(dir, n))) return EACCES;
  return real_.MayWrite(dir, n);
}

int FaultyHostFs::HoldLock(int fd) {
  Call();
  const int err = real_.HoldLock(fd);
  if (err == 0) {
    lock_fds_.insert(fd);
    hold_fds_.insert(fd);
  }
  return err;
}

int FaultyHostFs::ProbeLock(int fd) {
  Call();
  return real_.ProbeLock(fd);
}

int FaultyHostFs::ListedLock(int fd) {
  Call();
  return real_.ListedLock(fd);
}

// A file of the program's own is made as any new one, without an exit
// mark: the test process is no program that a signal ends. A handle of a
// file the program only reads, opened where the program made it, is one
// that holds the host's lock on it (a new file's): its close is not
// counted either.
int FaultyHostFs::Open(int dir, const std::string& n, platform::HostOpen m, bool follow, int* fd) {
  CallAt(dir, n);
  if (int err = Tick("open", In(dir, n)); err != 0) return err > 0 ? err : EIO;
  const bool create = m != platform::HostOpen::kRead && m != platform::HostOpen::kReadWrite;
  if (create && Refused(dir)) return EACCES;
  return real_.Open(dir, n, m == platform::HostOpen::kCreateOwned ? platform::HostOpen::kCreateExclusive : m, follow,
                    fd);
}

int FaultyHostFs::Read(int fd, void* buf, size_t n, size_t* got) {
  if (int err = Tick("read"); err != 0) {
    *got = 0;
    return err > 0 ? err : EIO;
  }
  return real_.Read(fd, buf, n, got);
}

int FaultyHostFs::Write(int fd, const void* buf, size_t n, size_t* put) {
  int err = Tick("write");
  if (err < 0) {  // the disk takes half, then is full
    size_t half = n / 2;
    real_.Write(fd, buf, half, put);
    return ENOSPC;
  }
  if (err > 0) {
    *put = 0;
    return err;
  }
  return real_.Write(fd, buf, n, put);
}

// No test needs the data on the disk itself: what a flush keeps is what
// the model keeps (TrackDurability), and a power failure is the model's.
// The flush answers as the host's fsync does, without its wait for the
// disk: it fails on a handle that is no open file, and on one that is no
// file or directory, and takes a file's data, or a directory's entries,
// into the model.
int FaultyHostFs::Sync(int fd) {
  struct stat st;
  const bool dir = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  const std::string path = dir ? PathOf(fd) : std::string();
  if (int err = Tick(dir ? "syncdir" : "sync", path); err != 0) return err > 0 ? err : EIO;
  if (::fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return EINVAL;
  if (durable_ && S_ISREG(st.st_mode)) durable_->nodes[durable_->IdOf(st)].data = Durable::ReadAll(fd);
  if (durable_ && dir && durable_->Inside(path)) durable_->SyncDir(path, false);
  return 0;
}

int FaultyHostFs::CopyAccess(int from, int fd) {
  if (int err = Tick("access", PathOf(from)); err != 0) return err > 0 ? err : EIO;
  return real_.CopyAccess(from, fd);
}

int FaultyHostFs::SetMode(int fd, uint32_t mode) {
  Call();
  return real_.SetMode(fd, mode);
}

int FaultyHostFs::UnlinkSeen(int dir, const std::string& n, const platform::HostStat& seen) {
  CallAt(dir, n);
  const std::string path = In(dir, n);
  if (int err = Tick("unlink", path); err != 0) return err > 0 ? err : EIO;
  if (Refused(dir)) return EACCES;
  const ino_t doomed = durable_ ? durable_->Doomed(path) : 0;
  // The real host knows the times to the nanosecond: an entry that this
  // host tells as `seen` is the one the real host has now.
  platform::HostStat known = seen, now;
  if (tick_origin_ != 0 && real_.StatAt(dir, n, false, &now) == 0) {
    platform::HostStat told = now;
    Tell(&told);
    if (told.SameFile(seen) && told.mtime_ns == seen.mtime_ns) known = now;
  }
  int err = real_.UnlinkSeen(dir, n, known);
  if (err == 0 && doomed != 0) durable_->live.erase(doomed);
  return err;
}

// The close of a directory's handle is a query's end, not counted either.
int FaultyHostFs::Close(int fd) {
  lock_fds_.erase(fd);
  struct stat st;
  if (hold_fds_.erase(fd) > 0 || (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))) {
    Call();
    return real_.Close(fd);
  }
  if (int err = Tick("close"); err != 0) {
    real_.Close(fd);
    return err > 0 ? err : EIO;
  }
  return real_.Close(fd);
}

int FaultyHostFs::Unlink(int dir, const std::string& n) {
  CallAt(dir, n);
  const std::string path = In(dir, n);
  if (int err = Tick("unlink", path); err != 0) return err > 0 ? err : EIO;
  if (Refused(dir)) return EACCES;
  const ino_t doomed = durable_ ? durable_->Doomed(path) : 0;
  int err = real_.Unlink(dir, n);
  if (err == 0 && doomed != 0) durable_->live.erase(doomed);
  return err;
}

int FaultyHostFs::Mkdir(int dir, const std::string& n, int* sub) {
  CallAt(dir, n);
  if (int err = Tick("mkdir", In(dir, n)); err != 0) return err > 0 ? err : EIO;
  if (Refused(dir)) return EACCES;
  return real_.Mkdir(dir, n, sub);
}

int FaultyHostFs::Rename(int from_dir, const std::string& a, int to_dir, const std::string& b, bool replace) {
  CallAt(from_dir, a);
  CallAt(to_dir, b);
  const std::string to = In(to_dir, b);
  if (int err = Tick("rename", to); err != 0) return err > 0 ? err : EIO;
  if (Refused(from_dir) || Refused(to_dir)) return EACCES;
  const ino_t doomed = durable_ && replace ? durable_->Doomed(to) : 0;
  int err = real_.Rename(from_dir, a, to_dir, b, replace);
  if (err == 0 && doomed != 0) durable_->live.erase(doomed);
  return err;
}

int FaultyHostFs::Link(int dir, const std::string& n, int to_dir, const std::string& to) {
  CallAt(dir, n);
  if (int err = Tick("link", In(to_dir, to)); err != 0) return err > 0 ? err : EIO;
  if (Refused(to_dir)) return EACCES;
  const std::string into = PathOf(to_dir);
  for (const auto& [where, err] : refuse_links) {
    if (into == where || into.starts_with(where + "/")) return err;
  }
  return real_.Link(dir, n, to_dir, to);
}

HeldFile::HeldFile(const std::string& path, bool shared)
    : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  EXPECT_GE(fd_, 0) << path;
  EXPECT_EQ(::flock(fd_, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB), 0) << path;
}

void HeldFile::RemoveAndLetGo() {
  ::unlink(path_.c_str());
  LetGo();
}

void HeldFile::LetGo() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

TempTree::TempTree() {
  std::string templ = testing::TempDir() + "kit-XXXXXX";
  char* made = mkdtemp(templ.data());
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = fs::canonical(made).string();
}

TempTree::~TempTree() {
  std::error_code ec;
  // Read-only files and directories must not stop the clean-up.
  for (auto it = fs::recursive_directory_iterator(root_, ec); it != fs::recursive_directory_iterator(); ++it) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(root_, ec);
}

void TempTree::Put(const std::string& rel, const std::string& bytes) const {
  fs::path p = Path(rel);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TempTree::Get(const std::string& rel) const { return ReadFile(Path(rel)); }

std::string TempTree::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempTree::Exists(const std::string& rel) const { return fs::exists(Path(rel)); }

void TempTree::MakeDir(const std::string& rel) const { fs::create_directories(Path(rel)); }

void TempTree::SetReadOnly(const std::string& rel, bool read_only) const {
  fs::permissions(Path(rel), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  read_only ? fs::perm_options::remove : fs::perm_options::add);
}

std::vector<std::pair<std::string, std::string>> TempTree::Files() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : fs::recursive_directory_iterator(root_)) {
    if (!e.is_regular_file()) continue;
    std::string rel = e.path().lexically_relative(root_).string();
    out.emplace_back(rel, Get(rel));
  }
  std::sort(out.begin(), out.end());
  return out;
}

Machine::Machine(const std::string& program_dir_rel, const std::string& cwd_rel)
    : Machine(std::make_shared<TempTree>(), program_dir_rel, cwd_rel) {}

Machine::Machine(Machine& other, const std::string& program_dir_rel) : Machine(other.tree_owner, program_dir_rel, "") {}

Machine::Machine(std::shared_ptr<TempTree> shared, const std::string& program_dir_rel, const std::string& cwd_rel)
    : tree_owner(std::move(shared)), tree(*tree_owner) {
  tree.MakeDir(program_dir_rel);
  drives_.Set('C', tree.root());
  std::string program_dos = "C:\\";
  for (char c : program_dir_rel) program_dos += c == '/' ? '\\' : c;
  if (program_dos.back() != '\\') program_dos += '\\';
  std::string cwd_dos = "C:\\";
  for (char c : cwd_rel.empty() ? program_dir_rel : cwd_rel) cwd_dos += c == '/' ? '\\' : c;
  platform::DosPath root;
  cwd_ = *platform::ParseDosPath(cwd_dos, root);
  program_path_ = program_dos + "setup";
  MakeDos();
}

void Machine::MakeDos() {
  dos.reset();
  files = std::make_unique<platform::DosFiles>(fs, fs, drives_, cwd_);
  dos = std::make_unique<platform::Dos>(*files, term, clock, program_path_, [](int code, const std::string& text) {
    throw ProgramEnded{code, text};
  });
}

void Machine::MapDrive(char letter, const std::string& rel) {
  tree.MakeDir(rel);
  drives_.Set(letter, tree.Path(rel));
  MakeDos();
}

std::optional<ProgramEnded> Machine::Run(const std::function<void(platform::Dos&)>& program) {
  try {
    program(*dos);
  } catch (const ProgramEnded& end) {
    return end;
  }
  return std::nullopt;
}

GuardedEnd RunGuarded(Machine& m, const std::function<void()>& run) {
  GuardedEnd out;
  try {
    out.end = m.Run([&](platform::Dos&) { run(); });
  } catch (const Hung&) {
    out.hung = true;
  }
  return out;
}

int Machine::Report(const std::function<int(platform::Dos&, std::string&)>& report, std::string& out) {
  return platform::RunReport(fs, fs, clock, drives_, cwd_, program_path_, report, out);
}

}  // namespace testing_support
