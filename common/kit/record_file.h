// Files of fixed-size records, read, as the configuration and player files
// are kept. New records go into files through a rewrite (kit/rewrite.h).
// Every operation that fails ends the program with the runtime failure, at
// the place of the call, unless it is the tested read.
#pragma once

#include <memory>
#include <source_location>
#include <string>
#include <string_view>

#include "kit/files.h"

namespace kit {

class RecordFile {
 public:
  using Where = std::source_location;

  /// Binds `name` to a file of `record_size` records.
  RecordFile(Dos& dos, const DosName& name, size_t record_size);
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // A failure of the calls below ends the program at the place `where`,
  // `step` telling apart the calls of a shared routine made at one place.

  /// Opens the existing regular file for reading and writing, as DOS opens
  /// record files (kAccessDenied for a read-only file).
  void Reset(const Where& where = Where::current(), int step = 0);
  /// Reads the next record; kDiskReadError when fewer bytes than a record
  /// are left, the bytes that were there delivered all the same.
  [[nodiscard]] DosError TryRead(void* record);
  void Read(void* record, const Where& where = Where::current(), int step = 0);
  /// Reads as many whole records as there are, up to `max`, into `records`
  /// and returns their number: 0 at the end of the file. A partial record
  /// at the end is the failure kDiskReadError, as Read gives it.
  size_t ReadMany(void* records, size_t max, const Where& where = Where::current(), int step = 0);
  /// The file's size, as it was when it was opened.
  uint64_t size() const { return size_; }
  /// Which file was opened, and how it stood then.
  const platform::FileVersion& version() const { return version_; }
  /// True when the position equals the file's size.
  bool Eof(const Where& where = Where::current(), int step = 0);
  void Close(const Where& where = Where::current(), int step = 0);
  /// The handle the file is read through, while it is open.
  const platform::DosHandle& handle() const { return handle_; }

 private:
  static constexpr size_t kBuffer = 64 * 1024;

  // What a failure was doing, for the lines after the runtime error line.
  Doing Reading() const { return Doing{"Reading", name_}; }
  Doing ShortRead() const { return Doing{"Reading", name_, size_ == 0 ? empty_ : short_}; }

  Dos& dos_;
  DosName name_;
  size_t record_size_;
  std::string short_;  // why a read came up short
  std::string empty_;  // why a read of an empty file did
  platform::DosHandle handle_;
  uint64_t size_ = 0;  // the file's size
  platform::FileVersion version_;
  uint64_t pos_ = 0;  // the position of the next record
  // The read-ahead, kBuffer bytes, made at the first read and not cleared:
  // only the pages a read fills are ever touched, so reading a record of
  // 1 KiB takes no 64 KiB of memory.
  std::unique_ptr<char[]> buf_;
  size_t buf_len_ = 0;  // bytes of the read-ahead read from the file
  size_t buf_pos_ = 0;  // next unread byte of the read-ahead
};

}  // namespace kit
