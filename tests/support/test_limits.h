// The bounds of a unit test process. A test whose code loops for ever fails
// at CTest's timeout; one whose code loops allocating must fail long before
// it takes the machine's memory, so every test process runs under a bound
// on its memory from its first line on.
#pragma once

#include <cstddef>

namespace testing_support {

// True when the tests are built with AddressSanitizer (gcc says so by a
// macro, clang by a feature).
#if defined(__SANITIZE_ADDRESS__)
#define KIT_TESTS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIT_TESTS_ASAN 1
#endif
#endif
#ifndef KIT_TESTS_ASAN
#define KIT_TESTS_ASAN 0
#endif
inline constexpr bool kAddressSanitizer = KIT_TESTS_ASAN;

/// The bound of a test process's memory in MiB, unless the environment's
/// KIT_TEST_MEMORY_MB says otherwise.
inline constexpr size_t kTestMemoryMb = 1024;

/// The bound in force for this process: KIT_TEST_MEMORY_MB or kTestMemoryMb.
size_t TestMemoryMb();

/// Bounds this process's memory to `mb` MiB. Without AddressSanitizer it is
/// the address-space limit (RLIMIT_AS): an allocation past it fails. Under
/// AddressSanitizer, whose shadow memory reserves terabytes of address
/// space, the bound is the sanitizer's own hard_rss_limit_mb (with
/// max_allocation_size_mb at a quarter of it), which the test main sets
/// from its start (ASAN_OPTIONS may change it): this call does nothing
/// there.
void LimitTestMemory(size_t mb);

}  // namespace testing_support
