#include "kit/record_file.h"

#include <algorithm>
#include <cstring>

namespace kit {

RecordFile::RecordFile(Dos& dos, const DosName& name, size_t record_size)
    : dos_(dos), name_(name), record_size_(record_size) {}

RecordFile::~RecordFile() {
  if (handle_ >= 0) (void)dos_.files().Close(handle_);
}

void RecordFile::Reset(const Where& where, int step) {
  if (handle_ >= 0) Close(where, step);
  FailOnError(dos_, dos_.files().Open(name_, platform::DosOpen::kReadWrite, &handle_), where, step);
  FailOnError(dos_, dos_.files().FileSize(handle_, &size_), where, step);
  pos_ = 0;
  buf_.clear();
  buf_pos_ = 0;
}

DosError RecordFile::TryRead(void* record) {
  if (handle_ < 0) return DosError::kFileNotOpen;
  char* out = static_cast<char*>(record);
  size_t want = record_size_;
  while (want > 0) {
    if (buf_pos_ == buf_.size()) {
      buf_.resize(kBuffer);
      size_t got = 0;
      DosError err = dos_.files().Read(handle_, buf_.data(), buf_.size(), &got);
      buf_.resize(got);
      buf_pos_ = 0;
      if (err != DosError::kOk) return err;
      if (got == 0) return DosError::kDiskReadError;
    }
    size_t n = std::min(want, buf_.size() - buf_pos_);
    std::memcpy(out, buf_.data() + buf_pos_, n);
    out += n;
    buf_pos_ += n;
    want -= n;
    pos_ += n;
  }
  return DosError::kOk;
}

void RecordFile::Read(void* record, const Where& where, int step) { FailOnError(dos_, TryRead(record), where, step); }

bool RecordFile::Eof(const Where& where, int step) {
  if (handle_ < 0) FailOnError(dos_, DosError::kFileNotOpen, where, step);
  return pos_ >= size_;
}

void RecordFile::Close(const Where& where, int step) {
  if (handle_ < 0) FailOnError(dos_, DosError::kFileNotOpen, where, step);
  const int handle = handle_;
  handle_ = -1;
  FailOnError(dos_, dos_.files().Close(handle), where, step);
}

}  // namespace kit
