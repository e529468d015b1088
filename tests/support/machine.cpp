#include "machine.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <gtest/gtest.h>

namespace testing_support {

namespace fs = std::filesystem;

void ScriptedTerminal::Push(int key) {
  if (key != kBreak && (key & key::kExtended)) {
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
  return key;
}

int FaultyHostFs::Tick(const char* op, const std::string& path) {
  if (on_op) on_op(op, path);
  ++count_;
  if (fault_ == Fault::kNone || count_ != fail_at_) return 0;
  if (fault_ == Fault::kCrash) {
    fault_ = Fault::kNone;
    throw SimulatedCrash{};
  }
  return fault_ == Fault::kShortWrite ? -1 : errno_;
}

int FaultyHostFs::Open(const std::string& p, platform::HostOpen m, int* fd) {
  if (int err = Tick("open", p); err != 0) return err > 0 ? err : EIO;
  return real_.Open(p, m, fd);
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

int FaultyHostFs::Sync(int fd) {
  if (int err = Tick("sync"); err != 0) return err > 0 ? err : EIO;
  return real_.Sync(fd);
}

int FaultyHostFs::Close(int fd) {
  if (int err = Tick("close"); err != 0) {
    real_.Close(fd);
    return err > 0 ? err : EIO;
  }
  return real_.Close(fd);
}

int FaultyHostFs::Unlink(const std::string& p) {
  if (int err = Tick("unlink", p); err != 0) return err > 0 ? err : EIO;
  return real_.Unlink(p);
}

int FaultyHostFs::Mkdir(const std::string& p) {
  if (int err = Tick("mkdir", p); err != 0) return err > 0 ? err : EIO;
  return real_.Mkdir(p);
}

int FaultyHostFs::Rename(const std::string& a, const std::string& b) {
  if (int err = Tick("rename", b); err != 0) return err > 0 ? err : EIO;
  return real_.Rename(a, b);
}

int FaultyHostFs::SyncDir(const std::string& p) {
  if (int err = Tick("syncdir", p); err != 0) return err > 0 ? err : EIO;
  return real_.SyncDir(p);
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

std::string TempTree::Get(const std::string& rel) const {
  std::ifstream in(Path(rel), std::ios::binary);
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
    std::string rel = fs::relative(e.path(), root_).string();
    out.emplace_back(rel, Get(rel));
  }
  std::sort(out.begin(), out.end());
  return out;
}

Machine::Machine(const std::string& program_dir_rel, const std::string& cwd_rel) {
  tree.MakeDir(program_dir_rel);
  platform::DriveMap drives;
  drives.Set('C', tree.root());
  std::string program_dos = "C:\\";
  for (char c : program_dir_rel) program_dos += c == '/' ? '\\' : c;
  if (program_dos.back() != '\\') program_dos += '\\';
  std::string cwd_dos = "C:\\";
  for (char c : cwd_rel.empty() ? program_dir_rel : cwd_rel) cwd_dos += c == '/' ? '\\' : c;
  platform::DosPath root;
  files = std::make_unique<platform::DosFiles>(fs, drives, *platform::ParseDosPath(cwd_dos, root));
  dos = std::make_unique<platform::Dos>(*files, term, clock, program_dos + "setup",
                                        [](int code, const std::string& text) { throw ProgramEnded{code, text}; });
}

std::optional<ProgramEnded> Machine::Run(const std::function<void(platform::Dos&)>& program) {
  try {
    program(*dos);
  } catch (const ProgramEnded& end) {
    return end;
  }
  return std::nullopt;
}

}  // namespace testing_support
