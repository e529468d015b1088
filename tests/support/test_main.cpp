// The entry of the unit tests: the process's memory is bounded before the
// first test runs (test_limits.h).
#include <gtest/gtest.h>

#include "test_limits.h"

#if KIT_TESTS_ASAN
// The sanitizer reads its defaults here before main; ASAN_OPTIONS, read
// after them, may change them. A background thread of the sanitizer ends
// the process once its resident memory passes the bound; a single
// allocation of more than a quarter of it (a buffer that doubles without
// end) ends it at once.
static_assert(testing_support::kTestMemoryMb == 1024);
extern "C" const char* __asan_default_options() { return "hard_rss_limit_mb=1024:max_allocation_size_mb=256"; }
#endif

int main(int argc, char** argv) {
  testing_support::LimitTestMemory(testing_support::TestMemoryMb());
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
