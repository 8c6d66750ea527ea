#include "util/proc.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace plix {
namespace {

// Command names may hold anything a parser could trip over; only the
// fields after the last ")" of /proc/PID/stat tell the parent.
TEST(ProcessTree, FindsEveryDescendantWhateverItsName) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    prctl(PR_SET_NAME, "a) (b 1 2");
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      prctl(PR_SET_NAME, ") S 1 ");
      const pid_t me = getpid();
      if (write(ready[1], &me, sizeof me) != sizeof me) {
        _exit(1);
      }
      pause();
      _exit(0);
    }
    waitpid(grandchild, nullptr, 0);
    _exit(0);
  }
  close(ready[1]);
  pid_t grandchild = 0;
  ASSERT_EQ(read(ready[0], &grandchild, sizeof grandchild),
            static_cast<ssize_t>(sizeof grandchild));
  close(ready[0]);

  const process_tree tree = list_process_tree(child);
  const std::vector<pid_t> pids(tree.pids.get(), tree.pids.get() + tree.count);
  kill(grandchild, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_EQ(pids.size(), 2u);
  EXPECT_EQ(pids[0], child);
  EXPECT_EQ(pids[1], grandchild);
}

}  // namespace
}  // namespace plix
