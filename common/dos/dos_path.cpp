#include "dos/dos_path.h"

#include <climits>
#include <cstdlib>

#include "dos/cp437.h"

namespace platform {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool ValidNameChar(unsigned char c) {
  if (c < 32) return false;
  switch (c) {
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
    case ':': return false;
    default: return true;
  }
}

std::string CleanHostDir(const std::string& dir) {
  char buf[PATH_MAX];
  std::string out = ::realpath(dir.c_str(), buf) != nullptr ? std::string(buf) : dir;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace

DriveMap DriveMap::FromEnvironment(const std::function<const char*(const char*)>& getenv) {
  DriveMap map;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string var = std::string("DOS_DRIVE_") + letter;
    const char* value = getenv(var.c_str());
    if (value != nullptr && *value != '\0') map.Set(letter, value, DriveSource{var, "", 0, false});
  }
  if (map.roots_[2].empty()) map.SetDefaultC();
  return map;
}

void DriveMap::Set(char letter, const std::string& host_dir, DriveSource source) {
  const int d = Upper(letter) - 'A';
  roots_[d] = CleanHostDir(host_dir);
  sources_[d] = std::move(source);
  if (d == 2) c_is_default_ = false;
}

void DriveMap::SetDefaultC() {
  roots_[2].assign(1, '/');
  sources_[2] = DriveSource{};
  c_is_default_ = true;
}

int DriveMap::DriveOf(const std::string& host_dir) const {
  int best = -1;
  size_t best_len = 0;
  for (int d = 0; d < 26; ++d) {
    const std::string& root = roots_[d];
    if (root.empty()) continue;
    bool inside = root == "/" ? !host_dir.empty() && host_dir[0] == '/'
                              : host_dir.compare(0, root.size(), root) == 0 &&
                                    (host_dir.size() == root.size() || host_dir[root.size()] == '/');
    if (inside && (best < 0 || root.size() > best_len)) {
      best = d;
      best_len = root.size();
    }
  }
  return best;
}

std::optional<std::string> DriveMap::DosDirOf(const std::string& host_dir) const {
  const int best = DriveOf(host_dir);
  if (best < 0) return std::nullopt;
  const size_t best_len = roots_[best].size();
  std::string rest = host_dir.substr(roots_[best] == "/" ? 0 : best_len);
  std::string dos = std::string(1, static_cast<char>('A' + best)) + ":\\";
  size_t pos = 0;
  while (pos < rest.size()) {
    size_t next = rest.find('/', pos);
    if (next == std::string::npos) next = rest.size();
    if (next > pos) {
      auto part = Utf8ToCp437(rest.substr(pos, next - pos));
      // A backslash in a host name would split it into two DOS names.
      if (!part || part->find('\\') != std::string::npos) return std::nullopt;
      dos += *part;
      dos += '\\';
    }
    pos = next + 1;
  }
  return dos;
}

std::optional<DosPath> ParseDosPath(std::string_view text, const DosPath& cwd) {
  DosPath out;
  if (text.size() >= 2 && text[1] == ':') {
    char letter = Upper(text[0]);
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    out.drive = letter - 'A';
    text.remove_prefix(2);
  } else {
    out.drive = cwd.drive;
  }
  bool absolute = !text.empty() && (text[0] == '\\' || text[0] == '/');
  if (!absolute && out.drive == cwd.drive) out.parts = cwd.parts;
  out.trailing_slash = !text.empty() && (text.back() == '\\' || text.back() == '/');

  size_t pos = 0;
  while (pos <= text.size()) {
    size_t next = text.find_first_of("\\/", pos);
    if (next == std::string_view::npos) next = text.size();
    std::string_view part = text.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!out.parts.empty()) out.parts.pop_back();
      continue;
    }
    for (unsigned char c : part) {
      if (!ValidNameChar(c)) return std::nullopt;
    }
    out.parts.emplace_back(part);
  }
  return out;
}

std::string DosPathText(const DosPath& path) {
  std::string out = std::string(1, static_cast<char>('A' + path.drive)) + ":";
  if (path.parts.empty()) return out + "\\";
  for (const auto& part : path.parts) out += "\\" + part;
  return out;
}

bool DosNamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

}  // namespace platform
