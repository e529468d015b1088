#include "kit/text_file.h"

#include <algorithm>

namespace kit {
namespace {
constexpr int kCtrlZ = 26;
constexpr size_t kDosLineMax = 255;
}  // namespace

TextFile::TextFile(Dos& dos, const DosName& name, LineRule rule) : dos_(dos), name_(name), rule_(rule) {}

void TextFile::Reset(const Where& where) {
  if (handle_.is_open()) Close(where);
  FailOnError(dos_, dos_.files().Open(name_, platform::DosOpen::kRead, &handle_), Doing{"Opening", name_}, where);
  buf_.clear();
  buf_pos_ = 0;
  at_end_ = false;
}

int TextFile::Peek(const Where& where) {
  if (!handle_.is_open()) FailOnError(dos_, DosError::kFileNotOpen, Doing{"Reading", name_}, where);
  if (buf_pos_ == buf_.size()) {
    if (at_end_) return -1;
    buf_.resize(kReadChunk);
    size_t got = 0;
    DosError err = dos_.files().Read(handle_.fd(), buf_.data(), buf_.size(), &got);
    buf_.resize(got);
    buf_pos_ = 0;
    FailOnError(dos_, err, Doing{"Reading", name_}, where);
    if (got == 0) {
      at_end_ = true;
      return -1;
    }
  }
  return static_cast<uint8_t>(buf_[buf_pos_]);
}

bool TextFile::Eof(const Where& where) {
  int c = Peek(where);
  return c < 0 || c == kCtrlZ;
}

std::string TextFile::ReadLn(const Where& where) {
  const bool whole = rule_ == LineRule::kKeepWhole;
  std::string line;
  for (;;) {
    int c = Peek(where);
    if (c < 0 || c == kCtrlZ) return line;
    // The characters up to the next line end are taken in one go.
    size_t end = buf_pos_;
    while (end < buf_.size()) {
      char ch = buf_[end];
      if (ch == '\r' || ch == kCtrlZ || (ch == '\n' && whole)) break;
      ++end;
    }
    if (end > buf_pos_) {
      size_t n = end - buf_pos_;
      if (!whole) n = std::min(n, kDosLineMax - std::min(line.size(), kDosLineMax));
      line.append(buf_, buf_pos_, n);
      buf_pos_ = end;
      continue;
    }
    ++buf_pos_;
    if (c == '\r' && Peek(where) == '\n') ++buf_pos_;
    return line;
  }
}

std::string_view TextFile::ReadLnView(const Where& where) {
  const int first = Peek(where);
  if (first < 0 || first == kCtrlZ) return {};
  const bool whole = rule_ == LineRule::kKeepWhole;
  const char* data = buf_.data();
  size_t end = buf_pos_;
  while (end < buf_.size()) {
    const char ch = data[end];
    if (ch == '\r' || ch == kCtrlZ || (ch == '\n' && whole)) break;
    ++end;
  }
  // A line whose end is not in the buffer, or a CR whose LF may be in the
  // next chunk: the buffer is refilled on the way, so the line is copied.
  if (end >= buf_.size() || (data[end] == '\r' && end + 1 >= buf_.size())) {
    line_ = ReadLn(where);
    return line_;
  }
  std::string_view line(data + buf_pos_, end - buf_pos_);
  if (!whole && line.size() > kDosLineMax) line = line.substr(0, kDosLineMax);
  buf_pos_ = end;
  if (data[end] == '\r' || data[end] == '\n') {
    ++buf_pos_;
    if (data[end] == '\r' && data[buf_pos_] == '\n') ++buf_pos_;
  }
  return line;
}

void TextFile::Close(const Where& where) { FailOnError(dos_, handle_.Close(), Doing{"Closing", name_}, where); }

}  // namespace kit
