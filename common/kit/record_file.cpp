#include "kit/record_file.h"

#include <algorithm>
#include <cstring>

namespace kit {

RecordFile::RecordFile(Dos& dos, std::string_view name, size_t record_size)
    : dos_(dos), name_(name), record_size_(record_size) {}

RecordFile::~RecordFile() {
  if (handle_ >= 0) (void)dos_.files().Close(handle_);
}

void RecordFile::Reset(const Where& where) {
  if (handle_ >= 0) Close(where);
  Check(dos_, dos_.files().Open(name_, platform::DosOpen::kReadWrite, &handle_), where);
  Check(dos_, dos_.files().FileSize(handle_, &size_), where);
  pos_ = 0;
  buf_.clear();
  buf_pos_ = 0;
}

DosError RecordFile::TryRead(void* record) {
  if (handle_ < 0) return platform::DosError::kFileNotOpen;
  char* out = static_cast<char*>(record);
  size_t want = record_size_;
  while (want > 0) {
    if (buf_pos_ == buf_.size()) {
      buf_.resize(kBuffer);
      size_t got = 0;
      DosError err = dos_.files().Read(handle_, buf_.data(), buf_.size(), &got);
      buf_.resize(got);
      buf_pos_ = 0;
      if (err != platform::DosError::kOk) return err;
      if (got == 0) return platform::DosError::kDiskReadError;
    }
    size_t n = std::min(want, buf_.size() - buf_pos_);
    std::memcpy(out, buf_.data() + buf_pos_, n);
    out += n;
    buf_pos_ += n;
    want -= n;
    pos_ += n;
  }
  return platform::DosError::kOk;
}

void RecordFile::Read(void* record, const Where& where) { Check(dos_, TryRead(record), where); }

bool RecordFile::Eof(const Where& where) {
  if (handle_ < 0) Check(dos_, platform::DosError::kFileNotOpen, where);
  return pos_ >= size_;
}

void RecordFile::Close(const Where& where) {
  if (handle_ < 0) Check(dos_, platform::DosError::kFileNotOpen, where);
  const int handle = handle_;
  handle_ = -1;
  Check(dos_, dos_.files().Close(handle), where);
}

}  // namespace kit
