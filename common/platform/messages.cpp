#include "platform/messages.h"

#include <utility>

namespace platform {
namespace {

// The columns a UTF-8 text takes: one for each character.
size_t Columns(const std::string& text) {
  size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The bytes of the first `columns` characters of `text`.
size_t BytesOf(const std::string& text, size_t columns) {
  size_t at = 0;
  for (size_t n = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && n++ == columns) break;
  }
  return at;
}

}  // namespace

// A word longer than a line (a long host path) is cut across lines, at a
// character's boundary.
std::vector<std::string> FitLineList(const std::string& text, size_t width) {
  std::vector<std::string> out;
  std::string line;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && Columns(line) + 1 + Columns(word) > width) out.push_back(std::exchange(line, std::string()));
    while (Columns(line) + (line.empty() ? 0 : 1) + Columns(word) > width) {
      if (!line.empty()) out.push_back(std::exchange(line, std::string()));
      const size_t cut = BytesOf(word, width);
      out.push_back(word.substr(0, cut));
      word.erase(0, cut);
    }
    line += (line.empty() ? "" : " ") + word;
  }
  out.push_back(line);
  return out;
}

std::string FitLines(const std::string& text, size_t width) {
  std::string out;
  for (const std::string& line : FitLineList(text, width)) out += line + "\n";
  return out;
}

}  // namespace platform
