/*
 * Works out the memory bound from the environment and, in a separate call, applies a given bound
 * to the process.
 */
#include "test_limits.h"

#include <sys/resource.h>

#include <cstdlib>
#include <string>

namespace testing_support {

size_t TestMemoryMb() {
  const char* env = std::getenv("KIT_TEST_MEMORY_MB");
  if (env == nullptr || *env == '\0') return kTestMemoryMb;
  // Text without a leading number parses as 0, so it gets the default too.
  const unsigned long long mb = std::strtoull(env, nullptr, 10);
  return mb > 0 ? static_cast<size_t>(mb) : kTestMemoryMb;
}

void LimitTestMemory(size_t mb) {
  if constexpr (kAddressSanitizer) return;
  const rlim_t bytes = static_cast<rlim_t>(mb) << 20;
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0) return;
  // A soft limit above the hard one would be refused, so the hard limit caps it.
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || bytes < limit.rlim_max ? bytes : limit.rlim_max;
  (void)::setrlimit(RLIMIT_AS, &limit);
}

}  // namespace testing_support
