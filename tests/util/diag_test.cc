#include "util/diag.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/stderr_capture.h"

namespace plix {
namespace {

TEST(Err, WritesOneLineAndLeavesErrnoAlone) {
  const struct {
    const char* message;
    int errnum;
    const char* subject;
    const char* expect;
  } rows[] = {
    { "failed to create directory", ENOENT, "out",
      "plix: failed to create directory (No such file or directory): out\n" },
    { "empty archive", 0, "dir/a.zip", "plix: empty archive: dir/a.zip\n" },
    { "failed to fork", EAGAIN, nullptr,
      "plix: failed to fork (Resource temporarily unavailable)\n" },
    { "no extractor wrappers found", 0, nullptr,
      "plix: no extractor wrappers found\n" },
    // An empty subject is still a subject; only null means none.
    { "does not exist", 0, "", "plix: does not exist: \n" },
    { "failed to delete", EACCES, "a (1): b",
      "plix: failed to delete (Permission denied): a (1): b\n" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.expect);
    plix_unit::StderrCapture capture;
    errno = EXDEV;
    const bool result = err(row.message, row.errnum, row.subject);
    const int after = errno;
    EXPECT_EQ(capture.finish(), row.expect);
    EXPECT_FALSE(result);
    EXPECT_EQ(after, EXDEV);
  }
}

TEST(FatalDeathTest, ReportsThenExitsWithStatusOne) {
  EXPECT_EXIT(fatal("failed to fork", EAGAIN, nullptr),
              ::testing::ExitedWithCode(1),
              "^plix: failed to fork "
              "\\(Resource temporarily unavailable\\)\n$");
}

// The environment keeps the very string it is given: a later change of it
// changes the variable, so it must live until exit.
TEST(SetEnv, TheStringItselfJoinsTheEnvironment) {
  static char assignment[] = "PLIX_UNIT_SETTING=one";
  plix_unit::StderrCapture capture;
  EXPECT_TRUE(set_env(assignment));
  EXPECT_EQ(capture.finish(), "");
  ASSERT_NE(std::getenv("PLIX_UNIT_SETTING"), nullptr);
  EXPECT_STREQ(std::getenv("PLIX_UNIT_SETTING"), "one");
  std::memcpy(assignment + std::strlen("PLIX_UNIT_SETTING="), "two", 3);
  EXPECT_STREQ(std::getenv("PLIX_UNIT_SETTING"), "two");
  unsetenv("PLIX_UNIT_SETTING");
}

}  // namespace
}  // namespace plix
