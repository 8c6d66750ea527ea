// The standard streams as a caller may hand them over: closed, or an
// output that takes nothing.
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace plix_test {
namespace {

using StreamsTest = E2eTest;

// A closed descriptor would be taken by the first file plix opens, and
// every child would die redirecting its output to it.
TEST_F(StreamsTest, ClosedStandardDescriptorsAreOpenOnDevNull) {
  // The wrapper fails unless all three of its descriptors are open.
  sys_wrapper("zip",
              "{ : <&0 && : >&1 && : >&2; } 2>/dev/null || exit 9\n"
              "cat > /dev/null; echo noise; printf x > f\n");
  const struct {
    const char* closed;  // redirections of the shell that starts plix
    std::string out, err;
  } rows[] = {
    { "<&-", "f\n", "noise\n" },
    { ">&-", "", "noise\n" },
    { "2>&-", "f\n", "" },
    { "<&- >&- 2>&-", "", "" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.closed);
    remove_all(work_);
    make_dir(work_);
    write_file(work_ + "/a.zip", "z");
    launcher_ = { "/bin/sh", "-c", std::string("exec \"$@\" ") + row.closed,
                  "sh" };
    const run_result r = plix({ "-u", "a.zip" });
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(tree(work_), "f=x\n");
  }
}

// A result whose path is lost is no success: the failure is told once,
// the results stay, and -u keeps the archives that nothing else leads to.
TEST_F(StreamsTest, AResultLineThatCannotBeWrittenFailsTheRun) {
  sys_wrapper("zip", "printf x > \"$Name\"\n");
  write_file(work_ + "/a.zip", "z");
  write_file(work_ + "/b.zip", "z");
  launcher_ = { "/bin/sh", "-c", "exec \"$@\" > /dev/full", "sh" };
  const run_result r = plix({ "-u", "a.zip", "b.zip" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "plix: failed to write result (No space left on device): a\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(tree(work_), "a=x\na.zip=z\nb=x\nb.zip=z\n");
}

}  // namespace
}  // namespace plix_test
