// Text files of lines, read. On reading a line ends at CR (with one LF
// behind it) and the file at a Ctrl-Z; how an LF alone and a long line are
// read is the line rule of the file. New text goes into files through a
// rewrite (kit/rewrite.h), each line ended with CR LF.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "kit/files.h"

namespace kit {

enum class LineRule {
  /// As a DOS program reads its own text files: an LF alone is a
  /// character, a line keeps its first 255 characters, the rest is skipped.
  kCutLong,
  /// As the kit reads files kept by other programs, to carry them through
  /// whole: an LF alone ends a line as well, and no line is cut.
  kKeepWhole,
};

class TextFile {
 public:
  using Where = std::source_location;

  /// Binds `name` to a text file read by `rule`.
  TextFile(Dos& dos, const DosName& name, LineRule rule = LineRule::kCutLong);
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  /// Opens the existing regular file for reading.
  void Reset(const Where& where = Where::current());
  /// True when no character is left or the next one is a Ctrl-Z.
  bool Eof(const Where& where = Where::current());
  /// The next line, without its line end.
  std::string ReadLn(const Where& where = Where::current());
  /// The same line as ReadLn gives, seen where it lies in the file's buffer
  /// when it can be (no copy): valid until the next call on the file.
  std::string_view ReadLnView(const Where& where = Where::current());
  void Close(const Where& where = Where::current());
  /// The handle the file is read through, while it is open.
  const platform::DosHandle& handle() const { return handle_; }

 private:
  static constexpr size_t kReadChunk = 64 * 1024;

  // The next byte without taking it; -1 at the end of the file.
  int Peek(const Where& where);

  Dos& dos_;
  DosName name_;
  LineRule rule_;
  platform::DosHandle handle_;
  std::string buf_;
  size_t buf_pos_ = 0;
  std::string line_;  // a line ReadLnView had to copy
  bool at_end_ = false;
};

}  // namespace kit
