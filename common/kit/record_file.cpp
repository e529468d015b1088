#include "kit/record_file.h"

#include <cstring>

namespace kit {

RecordFile::RecordFile(Dos& dos, std::string_view name, size_t record_size)
    : dos_(dos), name_(BoundName(name)), record_size_(record_size) {}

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
  writing_ = false;
}

void RecordFile::Rewrite(const Where& where) {
  if (handle_ >= 0) Close(where);
  Check(dos_, dos_.files().Open(name_, platform::DosOpen::kCreate, &handle_), where);
  size_ = pos_ = 0;
  buf_.clear();
  buf_pos_ = 0;
  writing_ = true;
}

DosError RecordFile::FlushWrites() {
  if (!writing_ || buf_.empty()) return platform::kOk;
  DosError err = dos_.files().Write(handle_, buf_.data(), buf_.size());
  buf_.clear();
  return err;
}

DosError RecordFile::TryRead(void* record) {
  if (handle_ < 0) return platform::kFileNotOpen;
  if (writing_) {
    if (DosError err = FlushWrites(); err != platform::kOk) return err;
    // Reads continue from the position the writes reached.
    if (DosError err = dos_.files().Seek(handle_, pos_); err != platform::kOk) return err;
    writing_ = false;
    buf_pos_ = 0;
  }
  char* out = static_cast<char*>(record);
  size_t want = record_size_;
  while (want > 0) {
    if (buf_pos_ == buf_.size()) {
      buf_.resize(kBuffer);
      size_t got = 0;
      DosError err = dos_.files().Read(handle_, buf_.data(), buf_.size(), &got);
      buf_.resize(got);
      buf_pos_ = 0;
      if (err != platform::kOk) return err;
      if (got == 0) return platform::kDiskReadError;
    }
    size_t n = std::min(want, buf_.size() - buf_pos_);
    std::memcpy(out, buf_.data() + buf_pos_, n);
    out += n;
    buf_pos_ += n;
    want -= n;
    pos_ += n;
  }
  return platform::kOk;
}

void RecordFile::Read(void* record, const Where& where) { Check(dos_, TryRead(record), where); }

void RecordFile::Write(const void* record, const Where& where) {
  if (handle_ < 0) Check(dos_, platform::kFileNotOpen, where);
  if (!writing_) {
    // Writes go to the position the reads reached, not to the read-ahead's end.
    Check(dos_, dos_.files().Seek(handle_, pos_), where);
    buf_.clear();
    buf_pos_ = 0;
    writing_ = true;
  }
  const char* in = static_cast<const char*>(record);
  buf_.insert(buf_.end(), in, in + record_size_);
  pos_ += record_size_;
  if (pos_ > size_) size_ = pos_;
  if (buf_.size() >= kBuffer) Check(dos_, FlushWrites(), where);
}

bool RecordFile::Eof(const Where& where) {
  if (handle_ < 0) Check(dos_, platform::kFileNotOpen, where);
  return pos_ >= size_;
}

void RecordFile::Commit(const Where& where) {
  if (handle_ < 0) Check(dos_, platform::kFileNotOpen, where);
  Check(dos_, FlushWrites(), where);
  Check(dos_, dos_.files().Commit(handle_), where);
}

void RecordFile::Close(const Where& where) {
  if (handle_ < 0) Check(dos_, platform::kFileNotOpen, where);
  DosError err = FlushWrites();
  DosError close_err = dos_.files().Close(handle_);
  handle_ = -1;
  Check(dos_, err, where);
  Check(dos_, close_err, where);
}

}  // namespace kit
