// The decoding of a terminal's bytes into DOS key bytes: any bytes, with
// the escape delay passing anywhere, give few keys, every extended key
// whole, and leave the decoder ready for the next key.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/key_decoder.h"
#include "fuzz_support.h"

namespace {

// The keys the decoder has now: at most `most` of them, and every 0 (an
// extended key) is followed by its scan code.
std::string TakeKeys(platform::KeyDecoder& d, size_t most) {
  std::string keys;
  while (d.HasKey()) keys += static_cast<char>(d.PopKey());
  FUZZ_CHECK(keys.size() <= most);
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in = fuzz::Bytes(data, size);
  // The escape delay passes after every `period`-th byte (never for 0).
  const uint8_t period = fuzz::TakeByte(in);
  platform::KeyDecoder d;
  std::string keys;
  for (size_t i = 0; i < in.size(); ++i) {
    d.Feed(static_cast<uint8_t>(in[i]));
    keys += TakeKeys(d, 2);
    if (period != 0 && (i + 1) % period == 0) {
      d.Timeout();
      FUZZ_CHECK(!d.Waiting());
      keys += TakeKeys(d, 2);
    }
  }
  d.Timeout();
  FUZZ_CHECK(!d.Waiting());
  keys += TakeKeys(d, 2);
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == '\0') {
      FUZZ_CHECK(i + 1 < keys.size() && keys[i + 1] != '\0');
      ++i;
    }
  }
  // Whatever came before, a letter typed after the delay is that letter.
  d.Feed('a');
  FUZZ_CHECK(TakeKeys(d, 1) == "a");
  d.Feed(0x1B);
  d.Clear();
  FUZZ_CHECK(!d.HasKey() && !d.Waiting());
  return 0;
}
