// Files of fixed-size records, as the configuration and player files are
// kept. Every operation that fails ends the program with the runtime
// failure, at the place of the call, unless it is the tested read.
#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "kit/files.h"

namespace kit {

class RecordFile {
 public:
  using Where = std::source_location;

  /// Binds `name` (cut to 79 characters) to a file of `record_size` records.
  RecordFile(Dos& dos, std::string_view name, size_t record_size);
  /// Gives the handle back without writing anything still buffered: a
  /// program that ends in the middle loses it.
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  /// Opens the existing file for reading and writing (kAccessDenied for a
  /// read-only file).
  void Reset(const Where& where = Where::current());
  /// Creates the file, emptying one that is there.
  void Rewrite(const Where& where = Where::current());
  /// Reads the next record; kDiskReadError when fewer bytes than a record
  /// are left, the bytes that were there delivered all the same.
  DosError TryRead(void* record);
  void Read(void* record, const Where& where = Where::current());
  /// Appends one record at the position.
  void Write(const void* record, const Where& where = Where::current());
  /// True when the position equals the file's size.
  bool Eof(const Where& where = Where::current());
  /// Writes what is buffered and pushes the file to the disk.
  void Commit(const Where& where = Where::current());
  void Close(const Where& where = Where::current());

 private:
  static constexpr size_t kBuffer = 64 * 1024;
  DosError FlushWrites();

  Dos& dos_;
  Text name_;
  size_t record_size_;
  int handle_ = -1;
  uint64_t size_ = 0;      // the file's size, counting buffered writes
  uint64_t pos_ = 0;       // the position of the next record
  std::vector<char> buf_;  // read-ahead or writes not yet sent
  size_t buf_pos_ = 0;     // next unread byte of a read-ahead
  bool writing_ = false;   // buf_ holds writes
};

}  // namespace kit
