#include "util/child.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "job/unit_fixture.h"
#include "util/diag.h"
#include "util/stderr_capture.h"

namespace plix {
namespace {

using ChildTest = plix_unit::ScratchTest;

// PATH replaced for the guard's lifetime: the runner finds its commands
// through it.
class PathGuard {
 public:
  explicit PathGuard(const std::string& path) : saved_(std::getenv("PATH")) {
    setenv("PATH", path.c_str(), 1);
  }
  ~PathGuard() { setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

std::string contents(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void make_script(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  ASSERT_EQ(chmod(path.c_str(), 0755), 0) << path;
}

TEST_F(ChildTest, SucceedsOnlyWhenTheCommandExitsWithZero) {
  make_file("plain");  // no execute permission, not even for root
  // clang-format off
  const struct {
    std::vector<const char*> argv;
    const char* subject;
    bool ok;
    const char* err;
  } rows[] = {
    { { "true" }, "s", true, "" },
    { { "sh", "-c", "exit 3" }, "s", false, "plix: could not run: s\n" },
    { { "sh", "-c", "exit 3" }, nullptr, false, "plix: could not run\n" },
    // A child killed by a signal has not done its work either.
    { { "sh", "-c", "kill -KILL $$" }, "s", false, "plix: could not run: s\n" },
    { { "sh", "-c", "kill -TERM $$" }, "s", false, "plix: could not run: s\n" },
    // The command's standard output joins its standard error.
    { { "sh", "-c", "echo out; echo err >&2" }, "s", true, "out\nerr\n" },
    // A program that cannot start is named by the child, the failure by
    // the parent.
    { { "plix-no-such-program", "x" }, "s", false,
      "plix: failed to run command (No such file or directory): "
      "plix-no-such-program\nplix: could not run: s\n" },
    { { "./plain" }, "s", false,
      "plix: failed to run command (Permission denied): ./plain\n"
      "plix: could not run: s\n" },
    { { "./missing" }, "s", false,
      "plix: failed to run command (No such file or directory): ./missing\n"
      "plix: could not run: s\n" },
  };
  // clang-format on
  for (const auto& row : rows) {
    std::vector<const char*> argv = row.argv;
    SCOPED_TRACE(argv.back());
    argv.push_back(nullptr);
    plix_unit::StderrCapture capture;
    EXPECT_EQ(
        run_child(exec_command, argv.data(), "could not run", row.subject),
        row.ok);
    EXPECT_EQ(capture.finish(), row.err);
  }
}

[[noreturn]] void give_up(void*) {
  fatal("child gave up", ENOENT, "x");
}

void return_unfinished(void*) {}

// Whatever way the child's routine ends, the parent's exit handlers and its
// unwritten stdio buffer do not run a second time in the child, and the
// parent goes on as a parent.
TEST_F(ChildTest, ARoutineThatEndsWithoutExecEndsOnlyTheChild) {
  const struct {
    const char* label;
    child_routine routine;
    const char* err;
  } rows[] = {
    { "fatal", give_up,
      "plix: child gave up (No such file or directory): x\n"
      "plix: could not run: s\n" },
    { "return", return_unfinished, "plix: could not run: s\n" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    plix_unit::StderrCapture capture;
    plix_unit::StdoutCapture out;
    std::fputs("unwritten", stdout);
    EXPECT_FALSE(run_child(row.routine, nullptr, "could not run", "s"));
    const std::string written = out.finish();
    EXPECT_EQ(capture.finish(), row.err);
    EXPECT_EQ(written, "unwritten");
    EXPECT_FALSE(in_child_process);
  }
}

// The tree may hold directories that even their owner may not read, search
// or write; links in it lead out of it and must not be followed.
TEST_F(ChildTest, RemoveTreeTakesAShutTreeAndNothingOutsideIt) {
  make_dir("outside");
  make_file("outside/kept");
  make_dir("t");
  make_dir("t/shut");
  make_dir("t/shut/deeper");
  make_file("t/shut/deeper/f");
  make_dir("t/read-only");
  make_file("t/read-only/f");
  make_link("../outside", "t/link");
  ASSERT_EQ(chmod("outside", 0500), 0);
  ASSERT_EQ(chmod("t/shut/deeper", 0), 0);
  ASSERT_EQ(chmod("t/shut", 0), 0);
  ASSERT_EQ(chmod("t/read-only", 0500), 0);

  plix_unit::StderrCapture capture;
  EXPECT_TRUE(remove_tree("t"));
  EXPECT_EQ(capture.finish(), "");
  struct stat st;
  EXPECT_NE(lstat("t", &st), 0);
  ASSERT_EQ(lstat("outside", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0500u);
  EXPECT_EQ(lstat("outside/kept", &st), 0);
  ASSERT_EQ(chmod("outside", 0755), 0);
}

TEST_F(ChildTest, RemoveTreeOfNothingSucceeds) {
  plix_unit::StderrCapture capture;
  EXPECT_TRUE(remove_tree("gone"));
  EXPECT_EQ(capture.finish(), "");
}

// rm is found through PATH and given the path after "--", so that a name
// like an option stays a name.
TEST_F(ChildTest, RemoveTreeReportsAFailedOrMissingRm) {
  make_dir("bin");
  make_dir("empty");
  make_script("bin/rm", "printf '%s\\n' \"$@\" > args\nexit 1\n");
  make_dir("-t");
  const std::string here = dir_;
  const struct {
    std::string path;
    const char* err;
  } rows[] = {
    { here + "/bin", "plix: failed to delete: -t\n" },
    { here + "/empty",
      "plix: failed to run command (No such file or directory): rm\n"
      "plix: failed to delete: -t\n" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    PathGuard path(row.path);
    plix_unit::StderrCapture capture;
    EXPECT_FALSE(remove_tree("-t"));
    EXPECT_EQ(capture.finish(), row.err);
    struct stat st;
    EXPECT_EQ(lstat("-t", &st), 0);
  }
  EXPECT_EQ(contents("args"), "-rf\n--\n-t\n");
}

}  // namespace
}  // namespace plix
