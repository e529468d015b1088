// Who holds a lock on a file, as the text of /proc/locks lists it.
#include "dos/proc_locks.h"

#include <sys/sysmacros.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::LocksHeldOn;
using platform::ProcLock;
using platform::ProcLockClass;

constexpr ProcLockClass kFlock = ProcLockClass::kFlock;
constexpr ProcLockClass kPosix = ProcLockClass::kPosix;
constexpr ProcLockClass kOfd = ProcLockClass::kOfd;

// As Linux writes it (the first five lines were taken from a machine
// with flock(1), lockf and an OFD lock), with the other kinds of line it
// may hold.
const std::string kProcLocks =
    "1: FLOCK  ADVISORY  READ 27687 fe:00:10954545 0 EOF\n"
    "2: FLOCK  ADVISORY  WRITE 27686 fe:00:10954518 0 EOF\n"
    "2: -> FLOCK  ADVISORY  WRITE 27718 fe:00:10954518 0 EOF\n"
    "3: OFDLCK ADVISORY  WRITE -1 00:1f:407052 100 EOF\n"
    "4: POSIX  ADVISORY  READ 27719 fe:00:10954545 5 14\n"
    "5: FLOCK  ADVISORY  WRITE 27688 00:1f:407052 0 EOF\n"
    "6: POSIX  MANDATORY WRITE 812 08:01:7864448 0 EOF\n"
    "7: -> POSIX  ADVISORY  WRITE 900 08:02:555 0 EOF\n"
    "7:  -> POSIX  ADVISORY  WRITE 901 08:02:555 0 EOF\n"
    "8: LEASE  ACTIVE    READ 1000 08:01:99 0 EOF\n"
    "9: DELEG  ACTIVE    READ 1001 08:01:98 0 EOF\n"
    "10: FLOCK  ADVISORY  WRITE 3000 103:12345:42 0 EOF\n"
    "11: POSIX  ADVISORY  WRITE -5 00:2f:77 0 EOF\n"
    "12: FLOCK  ADVISORY  WRITE 4000 10:00:5 0 EOF";  // no line end after the last line

TEST(ProcLocksTest, TheLocksHeldOnAFileAreFoundByItsDeviceAndInode) {
  const struct {
    const char* what;
    dev_t device;
    uint64_t inode;
    std::vector<ProcLock> held;
  } cases[] = {
      {"a shared flock and a POSIX range",
       makedev(0xfe, 0),
       10954545,
       {{kFlock, false, 27687}, {kPosix, false, 27719}}},
      {"an exclusive flock, and a waiter that holds nothing", makedev(0xfe, 0), 10954518, {{kFlock, true, 27686}}},
      {"an OFD lock, which no process owns", makedev(0, 0x1f), 407052, {{kOfd, true, {}}, {kFlock, true, 27688}}},
      {"a mandatory lock", makedev(8, 1), 7864448, {{kPosix, true, 812}}},
      {"only waiters, at two depths", makedev(8, 2), 555, {}},
      {"a lease is no lock", makedev(8, 1), 99, {}},
      {"a delegation is no lock", makedev(8, 1), 98, {}},
      {"a major and minor number past a byte each", makedev(0x103, 0x12345), 42, {{kFlock, true, 3000}}},
      {"a remote lock, whose owner is no local process", makedev(0, 0x2f), 77, {{kPosix, true, {}}}},
      {"the numbers of the device are hexadecimal", makedev(16, 0), 5, {{kFlock, true, 4000}}},
      {"not read as decimal", makedev(10, 0), 5, {}},
      {"another minor number", makedev(0xfe, 1), 10954518, {}},
      {"another major number", makedev(0xff, 0), 10954518, {}},
      {"another inode", makedev(0xfe, 0), 1095451, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(LocksHeldOn(kProcLocks, c.device, c.inode), c.held) << c.what;
}

// A line not in the kernel's form is passed over, and the lines around it
// are still read.
TEST(ProcLocksTest, LinesNotInTheFormArePassedOver) {
  const std::string bad[] = {
      "FLOCK  ADVISORY  WRITE 1 fe:00:5 0 EOF",                          // no number
      "x: FLOCK  ADVISORY  WRITE 1 fe:00:5 0 EOF",                       // not a number
      ": FLOCK  ADVISORY  WRITE 1 fe:00:5 0 EOF",                        // an empty number
      "13 FLOCK  ADVISORY  WRITE 1 fe:00:5 0 EOF",                       // no colon
      "13: FLOCK  ADVISORY  WRITE 1 fe:00:5 0",                          // cut short
      "13: FLOCK  ADVISORY  WRITE 1 fe:00:5",                            // no range
      "13:",                                                             // the number alone
      "13: FLOCK  ADVISORY  WRITE 1 fe:00 0 EOF",                        // no inode
      "13: FLOCK  ADVISORY  WRITE 1 fe::5 0 EOF",                        // no minor number
      "13: FLOCK  ADVISORY  WRITE 1 :00:5 0 EOF",                        // no major number
      "13: FLOCK  ADVISORY  WRITE 1 fe:00:5x 0 EOF",                     // not decimal
      "13: FLOCK  ADVISORY  WRITE 1 fe:00:0x5 0 EOF",                    //
      "13: FLOCK  ADVISORY  WRITE 1 fe:00:-5 0 EOF",                     // a sign
      "13: FLOCK  ADVISORY  WRITE 1 +fe:00:5 0 EOF",                     //
      "13: FLOCK  ADVISORY  WRITE 1 fe:00:5:7 0 EOF",                    // a fourth number
      "13: FLOCK  ADVISORY  WRITE 1 fe:00:184467440737095516150 0 EOF",  // past 64 bits
      "13: FLOCK  ADVISORY  WRITE 1 <none>:0 0 EOF",                     // a lock without a file
      "13: FLOCK  ADVISORY  WRITE pid fe:00:5 0 EOF",                    // no process number
      "13: FLOCK  ADVISORY  WRITE 99999999999 fe:00:5 0 EOF",            // past any process number
      "13: FLOCK  ADVISORY  WRITE - fe:00:5 0 EOF",                      //
      "13: FLOCK  ADVISORY  UNLCK 1 fe:00:5 0 EOF",                      // neither READ nor WRITE
      "13: FLOCK  MSNFS     WRITE 1 fe:00:5 0 EOF",                      // neither ADVISORY nor MANDATORY
      "13: ACCESS ADVISORY  WRITE 1 fe:00:5 0 EOF",                      // no lock of the three classes
      "13: UNKNOWN UNKNOWN  WRITE 1 fe:00:5 0 EOF",                      //
      "13: flock  advisory  write 1 fe:00:5 0 EOF",                      // the words are upper case
      "13: FLOCK  ADVISORY  WRITE 1 fe:00:5 0 END",                      // no end of the range
      "13: FLOCK  ADVISORY  WRITE 1 fe:00:5 x EOF",                      // no start
      "13: -> FLOCK  ADVISORY  WRITE 1 fe:00:5 0 EOF",                   // a waiter
      "13: FLOCK  ADVISORY  WRITE 1 fe:00:5 0 EOF\r",                    // a line end the kernel does not write
      std::string("13: FLOCK  ADVISORY  WRITE 1 fe:00:5\0 0 EOF", 43),
      "",
  };
  const dev_t fe00 = makedev(0xfe, 0);
  const std::string good = "14: FLOCK  ADVISORY  READ 2 fe:00:5 0 EOF\n";
  std::string all;
  for (const std::string& line : bad) {
    EXPECT_EQ(LocksHeldOn(line, fe00, 5), std::vector<ProcLock>{}) << line;
    EXPECT_EQ(LocksHeldOn(line + "\n" + good, fe00, 5), (std::vector<ProcLock>{{kFlock, false, 2}})) << line;
    all += line + "\n";
  }
  EXPECT_EQ(LocksHeldOn(all + good + all + good, fe00, 5),
            (std::vector<ProcLock>{{kFlock, false, 2}, {kFlock, false, 2}}));
  EXPECT_EQ(LocksHeldOn("\n\n\n", fe00, 5), std::vector<ProcLock>{});
}

}  // namespace
