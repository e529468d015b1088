#include "platform/messages.h"

#include <algorithm>
#include <utility>

#include "platform/cp437.h"

namespace platform {
namespace {

// The columns a UTF-8 text takes: one for each character, and one for each
// byte that begins none (it shows as one "?").
size_t Columns(const std::string& text) {
  size_t n = 0;
  for (size_t at = 0; at < text.size(); at += Utf8CharSize(text, at)) ++n;
  return n;
}

// The bytes of the first `columns` characters of `text`.
size_t BytesOf(const std::string& text, size_t columns) {
  size_t at = 0;
  for (size_t n = 0; at < text.size() && n < columns; ++n) at += Utf8CharSize(text, at);
  return at;
}

}  // namespace

// A word longer than a line (a long host path) is cut across lines, at a
// character's boundary. A line holds at least one character, so that every
// cut moves on.
std::vector<std::string> FitLineList(const std::string& text, size_t width) {
  width = std::max<size_t>(width, 1);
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
