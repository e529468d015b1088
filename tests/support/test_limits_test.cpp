// The bound on a test process's memory: a test whose code allocates without
// end is ended, instead of taking the machine's memory with it.
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_limits.h"

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Allocates and touches memory in blocks, as a loop that appends for ever
// does. It stops at 2 GiB, far past the bound, so that a bound that does
// not hold fails the test rather than the machine. An allocation refused
// ends the process, as it fails a test (the death test would otherwise
// take the exception for a statement that did not die).
void EatMemory() {
  constexpr size_t kBlock = 16 << 20;
  std::vector<std::unique_ptr<char[]>> blocks;
  try {
    for (size_t total = 0; total < (size_t{2} << 30); total += kBlock) {
      blocks.emplace_back(new char[kBlock]);
      std::memset(blocks.back().get(), 1, kBlock);
    }
  } catch (const std::bad_alloc&) {
    std::_Exit(3);
  }
}

TEST(TestLimitsTest, ATestThatAllocatesWithoutEndIsEnded) {
  // The child is the test program started anew, with a bound of 128 MiB
  // from its start: the sanitizer's for a sanitized build, else the
  // address-space limit the test main sets.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScopedEnv mb("KIT_TEST_MEMORY_MB", "128");
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string others = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
  ScopedEnv asan_options("ASAN_OPTIONS", others + "hard_rss_limit_mb=128");
  EXPECT_EXIT(
      EatMemory(), [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; }, "");
}

}  // namespace
