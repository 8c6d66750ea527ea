// What -c leaves of a failed extraction: nothing, however deep and shut
// the tree the wrapper left.
#include <unistd.h>

#include <string>

#include "e2e/harness.h"

namespace plix_test {
namespace {

using CleanupTest = E2eTest;

// Deeper than plix may hold descriptors, and each level shut for its own
// user: no write permission, or none at all, which root would not notice.
TEST_F(CleanupTest, ADeepShutTreeGoesWithFewDescriptors) {
  write_file(work_ + "/a.zip", "z");
  sys_wrapper("zip",
              "p=.; i=0; while [ $i -lt 60 ]; do p=$p/d; i=$((i+1)); done\n"
              "mkdir -p \"$p\" && printf x > \"$p/f\" || exit 9\n"
              "while [ \"$p\" != . ]; do\n"
              "  chmod \"$((i % 2 * 500))\" \"$p\"; p=${p%/d}; i=$((i-1))\n"
              "done\n"
              "exit 1\n");
  if (geteuid() == 0) {
    ASSERT_TRUE(run_unprivileged());
  }
  launcher_.insert(launcher_.end(),
                   { "/bin/sh", "-c", "ulimit -n 24 && exec \"$@\"", "sh" });
  const run_result r = plix({ "-c", "a.zip" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "plix: could not extract archive: a.zip\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(tree(work_), "a.zip=z\n");
}

}  // namespace
}  // namespace plix_test
