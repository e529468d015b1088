// The reading of record files: any bytes, as records of any size, read one
// at a time or many at once, in reads of any size, give back the file's
// bytes record by record, and a record cut short at the end is the disk
// read error, never a record made up.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kit/record_file.h"

namespace {

constexpr size_t kSizes[] = {1, 2, 3, 7, 64, 325, 327, 777, 1033};
constexpr const char* kName = "C:\\DOORS\\KORV\\RECORDS.DAT";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in = fuzz::Bytes(data, size);
  const uint8_t how = fuzz::TakeByte(in);
  const size_t record = kSizes[how % std::size(kSizes)];
  const size_t piece = how / 16 == 0 ? SIZE_MAX : how / 16 * 5;  // reads of 5 to 75 bytes, or whole
  const size_t many = 1 + how % 4;
  const std::string bytes(in);
  const size_t whole = bytes.size() / record;
  const bool partial = bytes.size() % record != 0;
  fuzz::FuzzMachine fm(piece);
  fm.m.tree.Put("DOORS/KORV/RECORDS.DAT", bytes);

  // One at a time: every whole record, then the short one fails.
  std::string read;
  auto end = fm.Run([&](platform::Dos& dos) {
    kit::RecordFile file(dos, kName, record);
    file.Reset();
    FUZZ_CHECK(file.size() == bytes.size());
    std::vector<char> buf(record);
    for (size_t n = 0;; ++n) {
      FUZZ_CHECK(n <= whole);
      const bool eof = file.Eof();
      const platform::DosError err = file.TryRead(buf.data());
      if (err != platform::DosError::kOk) {
        FUZZ_CHECK(err == platform::DosError::kDiskReadError && n == whole && eof == !partial);
        break;
      }
      FUZZ_CHECK(!eof);
      read.append(buf.data(), record);
    }
    file.Close();
  });
  FUZZ_CHECK(!end);
  FUZZ_CHECK(read == bytes.substr(0, whole * record));

  // Many at once: the same records, and a short one at the end ends the
  // program with the disk read error.
  read.clear();
  end = fm.Run([&](platform::Dos& dos) {
    kit::RecordFile file(dos, kName, record);
    file.Reset();
    std::vector<char> buf(record * many);
    size_t total = 0;
    while (const size_t n = file.ReadMany(buf.data(), many)) {
      FUZZ_CHECK(n <= many);
      total += n;
      FUZZ_CHECK(total <= whole);
      read.append(buf.data(), n * record);
    }
    FUZZ_CHECK(file.Eof());
    file.Close();
  });
  FUZZ_CHECK(end.has_value() == partial);
  if (end) FUZZ_CHECK(end->code == 100);
  FUZZ_CHECK(read == bytes.substr(0, whole * record));
  return 0;
}
