#include "kit/record_file.h"

#include <algorithm>
#include <cstring>

namespace kit {

RecordFile::RecordFile(Dos& dos, const DosName& name, size_t record_size)
    : dos_(dos),
      name_(name),
      record_size_(record_size),
      short_("it ends in the middle of a record: its size is no whole number of records of " +
             std::to_string(record_size) + " bytes"),
      empty_("it is empty, without a record of " + std::to_string(record_size) + " bytes") {}

void RecordFile::Reset(const Where& where, int step) {
  if (handle_.is_open()) Close(where, step);
  FailOnError(dos_, dos_.files().Open(name_, platform::DosOpen::kReadWrite, &handle_), Doing{"Opening", name_}, where,
              step);
  FailOnError(dos_, dos_.files().VersionOf(handle_.fd(), &version_), Doing{"Opening", name_}, where, step);
  size_ = version_.size;
  pos_ = 0;
  buf_len_ = 0;
  buf_pos_ = 0;
}

DosError RecordFile::TryRead(void* record) {
  if (!handle_.is_open()) return DosError::kFileNotOpen;
  char* out = static_cast<char*>(record);
  size_t want = record_size_;
  while (want > 0) {
    if (buf_pos_ == buf_len_) {
      if (!buf_) buf_ = std::make_unique_for_overwrite<char[]>(kBuffer);
      size_t got = 0;
      DosError err = dos_.files().Read(handle_.fd(), buf_.get(), kBuffer, &got);
      buf_len_ = got;
      buf_pos_ = 0;
      if (err != DosError::kOk) return err;
      if (got == 0) return DosError::kDiskReadError;
    }
    size_t n = std::min(want, buf_len_ - buf_pos_);
    std::memcpy(out, buf_.get() + buf_pos_, n);
    out += n;
    buf_pos_ += n;
    want -= n;
    pos_ += n;
  }
  return DosError::kOk;
}

void RecordFile::Read(void* record, const Where& where, int step) {
  const DosError err = TryRead(record);
  FailOnError(dos_, err, err == DosError::kDiskReadError ? ShortRead() : Reading(), where, step);
}

// Whole records are read straight into the caller's buffer, past the
// read-ahead; what the read-ahead holds comes first.
size_t RecordFile::ReadMany(void* records, size_t max, const Where& where, int step) {
  if (!handle_.is_open()) FailOnError(dos_, DosError::kFileNotOpen, Reading(), where, step);
  const uint64_t left = size_ - pos_;
  size_t count = static_cast<size_t>(std::min<uint64_t>(max, left / record_size_));
  if (count == 0) {
    if (left > 0) FailOnError(dos_, DosError::kDiskReadError, ShortRead(), where, step);
    return 0;
  }
  char* out = static_cast<char*>(records);
  size_t want = count * record_size_;
  const size_t ahead = std::min(want, buf_len_ - buf_pos_);
  if (ahead > 0) std::memcpy(out, buf_.get() + buf_pos_, ahead);
  buf_pos_ += ahead;
  size_t done = ahead;
  while (done < want) {
    size_t got = 0;
    FailOnError(dos_, dos_.files().Read(handle_.fd(), out + done, want - done, &got), Reading(), where, step);
    if (got == 0) FailOnError(dos_, DosError::kDiskReadError, ShortRead(), where, step);  // the file shrank under us
    done += got;
  }
  pos_ += want;
  return count;
}

bool RecordFile::Eof(const Where& where, int step) {
  if (!handle_.is_open()) FailOnError(dos_, DosError::kFileNotOpen, Reading(), where, step);
  return pos_ >= size_;
}

void RecordFile::Close(const Where& where, int step) {
  FailOnError(dos_, handle_.Close(), Doing{"Closing", name_}, where, step);
}

}  // namespace kit
