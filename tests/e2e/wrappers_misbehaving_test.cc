// Wrappers that misbehave: killed, silent, destroying or hiding their own
// working directory, flooding their output, reading standard input. Under
// -u the archive survives every failure, under -c nothing partial survives,
// and standard output carries nothing but result lines.
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace plix_test {
namespace {

struct misbehaving_row {
  const char* name;
  std::string script;
  std::string out, err;  // under -u
  int status;
  std::string tree;         // of the working directory afterwards
  std::string cleanup_err;  // under -cu, when the run fails; "" not tried
};

class WrappersMisbehavingTest : public E2eTest {
 protected:
  // Each row on a fresh working directory beside root/keep, which no run
  // may touch; the wrapper's script is the row's.
  void run_rows(const std::vector<misbehaving_row>& rows,
                bool unprivileged = false) {
    // Each row runs under -u and then, if it has a cleanup_err, once more under -cu. Both passes
    // rebuild the working directory and keep, since the first may have deleted a.zip or left
    // results that would change what the second prints and leaves.
    for (const misbehaving_row& row : rows) {
      for (const bool cleanup : { false, true }) {
        if (cleanup && row.cleanup_err.empty()) {
          continue;
        }
        SCOPED_TRACE(std::string(row.name) + (cleanup ? " -cu" : " -u"));
        launcher_.clear();
        remove_all(work_);
        make_dir(work_);
        write_file(work_ + "/a.zip", "z");
        remove_all(root_ + "/keep");
        make_dir(root_ + "/keep");
        write_file(root_ + "/keep/k", "k");
        sys_wrapper("zip", row.script);
        if (unprivileged) {
          // A failed assertion returns from run_rows at once, so the remaining rows are dropped
          // rather than run with the wrong rights.
          ASSERT_TRUE(run_unprivileged());
        }
        const run_result r = plix({ cleanup ? "-cu" : "-u", "a.zip" });
        // The -cu expectations are the same for every row: no result line, status 1 and only the
        // archive left. A cleanup_err therefore fits only a script whose run fails.
        EXPECT_EQ(r.out, cleanup ? "" : row.out);
        EXPECT_EQ(r.err, cleanup ? row.cleanup_err : row.err);
        EXPECT_EQ(r.status, cleanup ? 1 : row.status);
        EXPECT_EQ(tree(work_), cleanup ? "a.zip=z\n" : row.tree);
        // Some scripts leave a link into keep; moving or deleting through that link would show
        // here.
        EXPECT_EQ(tree(root_ + "/keep"), "k=k\n");
      }
    }
  }
};

TEST_F(WrappersMisbehavingTest, NothingIsLostWhateverTheWrapperDoes) {
  const std::string failed = "plix: could not extract archive: a.zip\n";
  // The scripts start in the directory a, which holds plix's link a.zip. A failed run still hands
  // over what it wrote: the partial tree prints a/ with status 1, and the archive stays. In the
  // re-pointed row the archive itself holds the name a.zip one level up, so the link moves there
  // as 1-a.zip. The ulimit keeps SIGSEGV from leaving a core file that could change the expected
  // tree.
  const std::vector<misbehaving_row> rows = {
    { "killed by SIGKILL", "printf x > f; kill -KILL $$\n", "f\n", failed, 1,
      "a.zip=z\nf=x\n", failed },
    { "killed by SIGSEGV", "ulimit -c 0; printf x > f; kill -SEGV $$\n", "f\n",
      failed, 1, "a.zip=z\nf=x\n", failed },
    { "killed before writing", "kill -KILL $$\n", "", failed, 1, "a.zip=z\n",
      failed },
    { "failed after a partial tree",
      "mkdir -p d/e; printf x > d/e/f; printf y > g; exit 2\n", "a/\n", failed,
      1, "a/\na/d/\na/d/e/\na/d/e/f=x\na/g=y\na.zip=z\n", failed },
    // A successful run, so -u applies even to an empty result.
    { "exit 0 after writing nothing", "exit 0\n", "",
      "plix: empty archive: a.zip\n", 0, "", "" },
    { "removes its own working directory", "d=$PWD; cd ..; rm -rf \"$d\"\n", "",
      "plix: failed to open directory (No such file or directory): a\n", 1,
      "a.zip=z\n", "" },
    { "replaces its working directory by another",
      "d=$PWD; cd ..; rm -rf \"$d\"; mkdir \"$d\"; printf x > \"$d/f\"\n",
      "f\n", "", 0, "f=x\n", "" },
    { "replaces its working directory by a file",
      "d=$PWD; cd ..; rm -rf \"$d\"; printf x > \"$d\"\n", "",
      "plix: failed to get information (Not a directory): a/a.zip\n", 1,
      "a.zip=z\n", "" },
    // The link is not followed: keep/k stays where it is.
    { "replaces its working directory by a link to another",
      "d=$PWD; cd ..; rm -rf \"$d\"; ln -s ../keep \"$d\"\n", "",
      "plix: failed to open directory (Too many levels of symbolic links): "
      "a\n",
      1, "a.zip=z\n", "" },
    { "leaves a dangling symbolic link", "rm -f ./*; ln -s nowhere l\n", "l\n",
      "", 0, "l -> nowhere\n", "" },
    { "leaves only a link to the archive, re-pointed",
      "rm -f a.zip; ln -s ../../keep/k a.zip; exit 1\n", "1-a.zip\n", failed, 1,
      "1-a.zip -> ../../keep/k\na.zip=z\n", failed },
    { "prints what looks like results", "echo f; echo a/ >&2; printf x > f\n",
      "f\n", "f\na/\n", 0, "f=x\n", "" },
  };
  run_rows(rows);
}

TEST_F(WrappersMisbehavingTest, MillionsOfBytesOnStandardOutputGoToStderr) {
  // Three million bytes are more than a pipe holds by default, so any pipe on the way must be
  // drained while the wrapper still runs. The file f is written after the flood, and tr turns the
  // null bytes into letters that can be compared as a string.
  sys_wrapper("zip", "head -c 3000000 /dev/zero | tr '\\0' r; printf x > f\n");
  write_file(work_ + "/a.zip", "z");
  const run_result r = plix({ "a.zip" });
  EXPECT_EQ(r.out, "f\n");
  EXPECT_EQ(r.err, std::string(3000000, 'r'));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(tree(work_), "a.zip=z\nf=x\n");
}

TEST_F(WrappersMisbehavingTest, TheWrapperReadsPlixsStandardInput) {
  sys_wrapper("zip", "cat > got\n");
  write_file(root_ + "/input", "typed by the user\n");
  const struct {
    const char* name;
    std::string input;
    std::string got;
  } rows[] = {
    { "a file", root_ + "/input", "typed by the user\n" },
    { "nothing to read", "/dev/null", "" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A taken name is not replaced, so a got left by the first row would make the second result
    // 1-got.
    remove_all(work_ + "/got");
    write_file(work_ + "/a.zip", "z");
    stdin_ = row.input;
    const run_result r = plix({ "a.zip" });
    EXPECT_EQ(r.out, "got\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(work_ + "/got"), row.got);
  }
}

TEST_F(WrappersMisbehavingTest, AnInaccessibleWorkingDirectoryStillGoes) {
  // Root passes the permission checks these rows depend on, yet only root can switch to another
  // uid.
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run plix as the unprivileged uid 65534";
  }
  // Each mode stops a different step: 000 the look at the link a/a.zip, 333 the listing of a, 555
  // the deletion of the link. In all of them a itself is gone afterwards. The last row gives two
  // messages under -u, where the partial output is still to be settled, but one under -cu, where
  // it is just thrown away.
  const std::vector<misbehaving_row> rows = {
    { "not searchable", "printf x > f; chmod 000 .\n", "",
      "plix: failed to get information (Permission denied): a/a.zip\n", 1,
      "a.zip=z\n", "" },
    { "not readable", "printf x > f; chmod 333 .\n", "",
      "plix: failed to open directory (Permission denied): a\n", 1, "a.zip=z\n",
      "" },
    // The link plix made cannot go, so neither can anything be settled.
    { "not writable", "printf x > f; chmod 555 .\n", "",
      "plix: failed to delete (Permission denied): a/a.zip\n", 1, "a.zip=z\n",
      "" },
    { "not readable, failed", "printf x > f; chmod 333 .; exit 1\n", "",
      "plix: could not extract archive: a.zip\n"
      "plix: failed to open directory (Permission denied): a\n",
      1, "a.zip=z\n", "plix: could not extract archive: a.zip\n" },
  };
  run_rows(rows, true);
}

}  // namespace
}  // namespace plix_test
