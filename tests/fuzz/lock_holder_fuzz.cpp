// The text of a lock file, as a waiter reads who holds it and tells it on
// the bottom row: any content gives a holder in bounds, a holder written by
// the kit reads back as it was, another program's shows no control code,
// and the row's words fit in 79 columns.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/lock_files.h"
#include "fuzz_support.h"
#include "kit/locks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in = fuzz::Bytes(data, size);
  // The lock's own name (any text a configuration may give), then the
  // content of its file, at most the 256 bytes a look reads.
  const size_t name_size = std::min<size_t>(fuzz::TakeByte(in), in.size());
  const std::string lock(in.substr(0, name_size));
  const std::string_view content = in.substr(name_size, 256);

  const std::optional<std::string> holder = platform::KitLockHolder(content);
  FUZZ_CHECK(holder.has_value() == content.starts_with(platform::kKitLockMark));
  std::string who(content);
  if (holder) {
    FUZZ_CHECK(holder->size() <= content.size() - platform::kKitLockMark.size());
    FUZZ_CHECK(holder->empty() || (holder->back() != '\r' && holder->back() != '\n'));
    FUZZ_CHECK(content.substr(platform::kKitLockMark.size()).starts_with(*holder));
    // As the kit writes its lock files: the mark, the holder, CR LF.
    const std::string written = std::string(platform::kKitLockMark) + *holder + "\r\n";
    FUZZ_CHECK(platform::KitLockHolder(written) == holder);
    who = *holder;
  }
  FUZZ_CHECK(kit::WaitText(lock, who).size() <= 79);

  // Another program's lock: one line of its first bytes, shown safely.
  const std::string foreign = platform::ForeignLockHolder(content);
  FUZZ_CHECK(!foreign.empty());
  FUZZ_CHECK(foreign == "another program" || content.size() >= foreign.size());
  for (const char c : foreign) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  FUZZ_CHECK(kit::WaitText(lock, foreign).size() <= 79);
  return 0;
}
