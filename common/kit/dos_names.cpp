#include "kit/dos_names.h"

#include <algorithm>

#include "dos/cp437.h"

namespace kit {
namespace {

bool IsDosNameChar(unsigned char c) {
  if (c <= ' ') return false;
  return std::string_view(".\"/\\[]:|<>+=;,*?").find(static_cast<char>(c)) == std::string_view::npos;
}

}  // namespace

bool IsDosName(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  return std::all_of(base.begin(), base.end(), [](char c) { return IsDosNameChar(c); }) &&
         std::all_of(ext.begin(), ext.end(), [](char c) { return IsDosNameChar(c); });
}

std::vector<Text> NonDosNames(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
  std::vector<Text> out;
  size_t pos = 0;
  while (pos < path.size()) {
    size_t end = path.find('\\', pos);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view level = path.substr(pos, end - pos);
    if (!level.empty() && level != "." && level != ".." && !IsDosName(level)) out.emplace_back(level);
    pos = end + 1;
  }
  return out;
}

std::vector<std::string> NonDosNameNotes(const std::vector<Text>& paths) {
  std::vector<Text> noted;
  std::vector<std::string> notes;
  for (const Text& path : paths) {
    for (const Text& name : NonDosNames(path)) {
      if (std::find(noted.begin(), noted.end(), name) != noted.end()) continue;
      noted.push_back(name);
      notes.push_back("\"" + name +
                      "\" is no DOS name: LORD under DOS will not find it. Use a DOS name (or the emulator's short "
                      "name).");
    }
  }
  return notes;
}

void NoteNonDosNames(platform::Dos& dos, const std::vector<Text>& paths) {
  for (const std::string& note : NonDosNameNotes(paths)) dos.WriteNote(platform::Cp437ToUtf8(note).value_or(note));
}

}  // namespace kit
