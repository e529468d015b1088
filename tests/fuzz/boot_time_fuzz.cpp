// The machine's start as /proc/stat tells it: any text gives a time in
// whole seconds or none, and the time found reads back from its own line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "host/posix_host_process.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in = fuzz::Bytes(data, size);
  const int64_t boot = platform::ParseBootTime(in);
  constexpr int64_t kNs = 1000000000;
  FUZZ_CHECK(boot >= 0);
  FUZZ_CHECK(boot % kNs == 0);
  if (boot > 0) {
    FUZZ_CHECK(platform::ParseBootTime("cpu 1 2\nbtime " + std::to_string(boot / kNs) + "\nprocesses 3\n") == boot);
  }
  return 0;
}
