// What the host tells of its machine: the moment it started.
#include "host/posix_host_process.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

namespace {

using platform::ParseBootTime;

// The line may stand anywhere, after any number of kilobytes of other lines
// (a machine with many interrupt sources has an "intr" line that long).
TEST(BootTimeTest, TheBtimeLineIsFoundWhereverItStands) {
  const std::string intr = "intr 1" + std::string(20000, ' ') + "0\n";
  const struct {
    std::string text;
    int64_t ns;
  } cases[] = {
      {"cpu 1 2 3\nbtime 1766580000\nprocesses 5\n", 1766580000LL * 1000000000},
      {"cpu 1\n" + intr + "ctxt 7\nbtime 1766580000\n", 1766580000LL * 1000000000},
      {"btime 12\n", 12LL * 1000000000},  // the first line
      {"btime 12", 12LL * 1000000000},    // no line end after it
      {"cpu 1\nprocesses 5\n", 0},        // no such line
      {"cpu 1\nxbtime 12\n", 0},          // only a whole line's key counts
      {"cpu 1\nbtime \n", 0},             // no number
      {"cpu 1\nbtime -5\n", 0},
      {"cpu 1\nbtime 99999999999999999999\n", 0},  // no clock holds it
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseBootTime(c.text), c.ns) << c.text.substr(0, 40);
}

TEST(BootTimeTest, ThisMachineStartedBeforeNow) {
  const int64_t boot = platform::PosixHostProcess().BootTime();
  const int64_t now =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_GT(boot, 0);
  EXPECT_LT(boot, now);
}

}  // namespace
