// Text files of lines. Written lines end with CR LF and no Ctrl-Z is
// written. On reading a line ends at CR (with one LF behind it) and the
// file at a Ctrl-Z; how an LF alone and a long line are read is the line
// rule of the file.
#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "kit/files.h"

namespace kit {

/// The block size for a file that is built whole beside the one it will
/// replace: nobody reads it before it is complete, so large blocks serve.
inline constexpr size_t kRewriteBlock = 64 * 1024;

enum class LineRule {
  /// A DOS program's own text files: an LF alone is a character, a line
  /// keeps its first 255 characters and the rest is skipped.
  kDos,
  /// Files kept by other programs, carried through whole: an LF alone ends
  /// a line as well, and a line is read whatever its length.
  kWhole,
};

class TextFile {
 public:
  using Where = std::source_location;

  /// Binds `name` (cut to 79 characters) to a text file. Written text
  /// reaches the file in blocks of `block` bytes and when it is closed.
  TextFile(Dos& dos, std::string_view name, LineRule rule = LineRule::kDos, size_t block = 128);
  /// Gives the handle back without writing the buffered text.
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  /// Opens the existing file for reading.
  void Reset(const Where& where = Where::current());
  /// Creates the file for writing, emptying one that is there.
  void Rewrite(const Where& where = Where::current());
  /// True when no character is left or the next one is a Ctrl-Z.
  bool Eof(const Where& where = Where::current());
  /// The next line, without its line end.
  std::string ReadLn(const Where& where = Where::current());
  void Write(std::string_view text, const Where& where = Where::current());
  void WriteLn(std::string_view text, const Where& where = Where::current());
  /// Writes what is buffered and pushes the file to the disk.
  void Commit(const Where& where = Where::current());
  void Close(const Where& where = Where::current());

 private:
  enum class Mode { kClosed, kInput, kOutput };
  static constexpr size_t kReadChunk = 64 * 1024;

  // The next byte without taking it; -1 at the end of the file.
  int Peek(const Where& where);
  void Flush(const Where& where);

  Dos& dos_;
  Text name_;
  LineRule rule_;
  size_t block_;
  Mode mode_ = Mode::kClosed;
  int handle_ = -1;
  std::string buf_;
  size_t buf_pos_ = 0;
  bool at_end_ = false;
};

}  // namespace kit
