// The test host's model of what a power failure leaves, for second names:
// a link is a directory's entry like any other, on the disk once that
// directory has been flushed, and a file lives on under it when its first
// name goes.
#include <gtest/gtest.h>

#include "machine.h"

namespace {

using namespace testing_support;

struct Dirs {
  FaultyHostFs& fs;
  int a = -1, b = -1;
  Dirs(FaultyHostFs& host, const TempTree& tree) : fs(host) {
    EXPECT_EQ(fs.OpenRoot(tree.Path("A"), &a), 0);
    EXPECT_EQ(fs.OpenRoot(tree.Path("B"), &b), 0);
  }
  ~Dirs() {
    (void)fs.Close(a);
    (void)fs.Close(b);
  }
};

TEST(PowerLossTest, ALinkIsOnTheDiskOnceItsDirectoryIsFlushed) {
  struct Case {
    const char* what;
    bool sync_link;     // B flushed after the link
    bool unlink_first;  // then A/f removed, and A flushed
    const char* in_a;   // what A/f holds after the power failure
    const char* in_b;   // and B/g
  } cases[] = {
      {"linked, B not flushed", false, false, "data", "<missing>"},
      {"linked, B flushed", true, false, "data", "data"},
      {"linked, B flushed, the first name removed", true, true, "<missing>", "data"},
      {"linked, B not flushed, the first name removed", false, true, "<missing>", "<missing>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.tree.Put("A/f", "data");
    m.tree.MakeDir("B");
    m.fs.TrackDurability(m.tree.root());
    {
      Dirs d(m.fs, m.tree);
      ASSERT_EQ(m.fs.Link(d.a, "f", d.b, "g"), 0);
      if (c.sync_link) {
        ASSERT_EQ(m.fs.Sync(d.b), 0);
      }
      if (c.unlink_first) {
        ASSERT_EQ(m.fs.Unlink(d.a, "f"), 0);
        ASSERT_EQ(m.fs.Sync(d.a), 0);
      }
    }
    m.fs.PowerLoss();
    EXPECT_EQ(m.tree.Get("A/f"), c.in_a);
    EXPECT_EQ(m.tree.Get("B/g"), c.in_b);
  }
}

}  // namespace
