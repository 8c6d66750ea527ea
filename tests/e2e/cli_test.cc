// The command line, the environment children see, and the runner's reports.
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace plix_test {
namespace {

// Compared in full with standard error, so a change to the wording or spacing of the usage text
// must be made here too.
const std::string kUsage =
    "plix file extraction framework " PLIX_VERSION " <" PLIX_HOMEPAGE
    ">\n"
    "\n"
    "USAGE: plix [option...] archive...\n"
    "\n"
    "OPTIONS: -a      absolute (extract in archive's directory)\n"
    "         -c      clean up partial contents if extraction fails\n"
    "         -e ext  act as if archive's longest extension was .ext\n"
    "         -u      unlink archive and auxiliary files if successful\n"
    "         -v      verbose\n";

using CliTest = E2eTest;

// The cases are of two kinds: command lines without an operand, such as "-e zip", where zip is the
// extension, and malformed options, where a.zip follows but must not be tried.
TEST_F(CliTest, UsageErrorsPrintTheUsageAndTouchNothing) {
  const std::vector<std::vector<std::string>> cases = {
    {},
    { "-a" },
    { "-e", "zip" },
    { "--" },
    { "-e" },
    { "-ezip", "a.zip" },
    { "-ae", "zip", "a.zip" },
    { "-ea", "zip", "a.zip" },
    { "-e", "zip", "-e", "zip", "a.zip" },
    { "-A", "a.zip" },
    { "--verbose", "a.zip" },
  };
  // No wrapper exists either: the usage check comes first.
  for (const auto& args : cases) {
    std::string name;
    for (const std::string& a : args) {
      name += "[" + a + "]";
    }
    SCOPED_TRACE(name);
    const run_result r = plix(args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kUsage);
    EXPECT_EQ(r.status, 1);
  }
  // Checked once after all the cases: the tree may hold only these directories, so a file left by
  // any of them would show.
  EXPECT_EQ(tree(root_), "bin/\nhome/\nhome/.plix/\nsys/\nwork/\n");
}

TEST_F(CliTest, NoWrappersAnywhere) {
  write_file(work_ + "/a.zip", "z");
  const run_result r = plix({ "a.zip" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "plix: no extractor wrappers found\n");
  EXPECT_EQ(r.status, 1);
}

// The first run shows that a.zip ends the options: "-v", "-" and "--" after it are looked up as
// archives and reported missing, yet -b.zip behind them is still extracted. The missing ones alone
// make the status 1.
TEST_F(CliTest, OperandsStartAtTheFirstNonOption) {
  sys_wrapper("zip", recorder("echo data > \"$Name.out\"\n"));
  write_file(work_ + "/a.zip", "z");
  write_file(work_ + "/-b.zip", "z");
  run_result r = plix({ "a.zip", "-v", "-", "--", "-b.zip" });
  EXPECT_EQ(r.out, "a.out\n-b.out\n");
  EXPECT_EQ(r.err,
            "plix: does not exist: -v\n"
            "plix: does not exist: -\n"
            "plix: does not exist: --\n");
  EXPECT_EQ(r.status, 1);
  // Verbose is unset in the child, which proves that the "-v" after a.zip was not taken as an
  // option.
  EXPECT_NE(recorded().find("arg=./a.zip\ncwd=a\nName=a\nVerbose=<unset>\n"),
            std::string::npos);

  write_file(work_ + "/-c.zip", "z");
  // Before any operand "--" ends the options and is itself dropped, so -c.zip is an archive here
  // and not the option -c.
  r = plix({ "--", "-c.zip" });
  EXPECT_EQ(r.out, "-c.out\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// The caller's own values for all four variables must not come through. The child sees Verbose set
// but empty with -v and unset without it, Keep empty unless -c is given, and POSIXLY_CORRECT empty
// in every row.
TEST_F(CliTest, ChildrenSeeOnlyTheEnvironmentPlixPrepared) {
  sys_wrapper("zip", recorder());
  write_file(work_ + "/a.zip", "z");
  env_["Verbose"] = "yes";
  env_["Keep"] = "no";
  env_["POSIXLY_CORRECT"] = "1";
  env_["Name"] = "other";
  const struct {
    std::vector<std::string> args;
    std::string expect;
  } rows[] = {
    { { "a.zip" }, "Name=a\nVerbose=<unset>\nKeep=\nPOSIXLY_CORRECT=\n" },
    { { "-v", "a.zip" }, "Name=a\nVerbose=\nKeep=\nPOSIXLY_CORRECT=\n" },
    { { "-c", "a.zip" },
      "Name=a\nVerbose=<unset>\nKeep=<unset>\nPOSIXLY_CORRECT=\n" },
    { { "-cv", "a.zip" },
      "Name=a\nVerbose=\nKeep=<unset>\nPOSIXLY_CORRECT=\n" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args.front());
    // The record is compared as a whole below, so what the previous row's child wrote has to go
    // first.
    remove_all(rec_);
    const run_result r = plix(row.args);
    // This wrapper leaves no output, which is reported as an empty archive but does not count as a
    // failure: the status stays 0.
    EXPECT_EQ(r.err, "plix: empty archive: a.zip\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(recorded(), "argc=1\narg=./a.zip\ncwd=a\n" + row.expect +
                              "link=a.zip -> ../a.zip\n");
  }
}

// Both directories hold a wrapper for zip, and the word in the extracted file tells which one ran.
// The user's wins whenever HOME names a directory, even a relative one; an unset or empty HOME
// leaves the system's.
TEST_F(CliTest, HomeDecidesTheUserDirectory) {
  sys_wrapper("zip", "echo sys > out\n");
  wrapper(home_ + "/.plix", "zip", "echo user > out\n");
  write_file(work_ + "/a.zip", "z");
  const struct {
    const char* name;
    // Keeps an unset HOME apart from an empty one, as both rows have an empty home string.
    bool set;
    std::string home;
    const char* expect;
  } rows[] = {
    { "home", true, home_, "user\n" },
    { "trailing slash", true, home_ + "/", "user\n" },
    { "relative", true, "../home", "user\n" },
    { "unset", false, "", "sys\n" },
    { "empty", true, "", "sys\n" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.set) {
      env_["HOME"] = row.home;
    } else {
      env_.erase("HOME");
    }
    const run_result r = plix({ "a.zip" });
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(read_file(work_ + "/out"), row.expect);
    // Each row expects the result under the name "out", so the previous one must not still occupy
    // it.
    remove_all(work_ + "/out");
  }
}

TEST_F(CliTest, EveryOperandIsTriedAndOneFailureSetsTheStatus) {
  // Only b.zip fails, and it stands in the middle, so that the output of c.zip shows the run going
  // on after a failure.
  sys_wrapper("zip", "[ \"$Name\" = b ] && exit 3; echo x > \"$Name\"\n");
  for (const char* n : { "a.zip", "b.zip", "c.zip" }) {
    write_file(work_ + "/" + n, "z");
  }
  const run_result r = plix({ "a.zip", "b.zip", "c.zip" });
  EXPECT_EQ(r.out, "a\nc\n");
  EXPECT_EQ(r.err, "plix: could not extract archive: b.zip\n");
  EXPECT_EQ(r.status, 1);
}

// A wrapper that exits nonzero and one killed by a signal give the same message. The other two
// rows take the tools away, so that plix cannot start rm or chmod and must report each step that
// fails as a result.
TEST_F(CliTest, RunnerReportsFailedChildren) {
  write_file(work_ + "/a.zip", "z");
  // clang-format off
  const struct {
    const char* name;
    std::string script;
    std::vector<std::string> args;
    // The PATH for the run, or empty for the usual one. With bin_ alone neither rm nor chmod is
    // found.
    std::string path;
    std::string err;
  } rows[] = {
    { "nonzero exit", "exit 7\n", { "-c", "a.zip" }, "",
      "plix: could not extract archive: a.zip\n" },
    { "killed", "kill -KILL $$\n", { "-c", "a.zip" }, "",
      "plix: could not extract archive: a.zip\n" },
    { "rm not on PATH", "exit 1\n", { "-c", "a.zip" }, bin_,
      "plix: could not extract archive: a.zip\n"
      "plix: failed to run command (No such file or directory): rm\n"
      "plix: failed to delete: a\n" },
    { "chmod not on PATH", "echo x > f\n", { "a.zip" }, bin_,
      "plix: failed to run command (No such file or directory): chmod\n"
      "plix: could not normalize permissions: a\n"
      "plix: failed to run command (No such file or directory): rm\n"
      "plix: failed to delete: a\n" },
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The last row's script succeeds, so its failure comes from the permissions step alone. That
    // row has no -c, yet the output directory is still to be deleted, hence its rm messages.
    sys_wrapper("zip", row.script, { "permissions" });
    env_["PATH"] = row.path.empty() ? bin_ + ":/usr/bin:/bin" : row.path;
    const run_result r = plix(row.args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.status, 1);
    // Where rm could not run, the output directory "a" is still there, and it would be in the way
    // of the next row.
    remove_all(work_ + "/a");
    remove_all(sys_ + "/zip");
  }
}

}  // namespace
}  // namespace plix_test
