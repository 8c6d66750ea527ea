// What becomes of the wrapper's output: the single entry moved up under a
// free name, several entries kept, an empty result removed, the markers,
// and the end of the job under -c and -u.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace plix_test {
namespace {

// Small shell scripts play the extractor: they run inside the output directory, which is named
// after the archive, and what they leave there decides the result. The table tests lay out each
// row with fresh, run plix once and hand the run to expect, which compares both streams, the
// status and the whole working directory. Comparing the whole tree is what reveals leftover output
// directories and replaced files. The tests without a table prepare their files themselves, and
// where they run plix more than once they clear earlier records and results in between.
class SettleTest : public E2eTest {
 protected:
  // A fresh working directory holding only a.zip, and one wrapper.
  void fresh(const std::string& pattern, const std::string& script,
             const std::vector<std::string>& markers = {}) {
    remove_all(work_);
    make_dir(work_);
    // The wrapper directory goes too, since markers from the row before would otherwise still
    // apply.
    remove_all(sys_);
    make_dir(sys_);
    sys_wrapper(pattern, script, markers);
    write_file(work_ + "/a.zip", "z");
  }

  struct outcome {
    std::string out, err;
    int status;
    std::string tree;  // of the working directory afterwards
  };

  // The four checks are non-fatal, so a failing row shows every difference at once and the next
  // rows still run.
  void expect(const run_result& r, const outcome& o) {
    EXPECT_EQ(r.out, o.out);
    EXPECT_EQ(r.err, o.err);
    EXPECT_EQ(r.status, o.status);
    EXPECT_EQ(tree(work_), o.tree);
  }
};

// A single entry takes its own name in the target directory, and several stay together in the
// output directory. An entry named like its output directory collides with that directory first:
// a/a cannot become a while the outer a exists, so it needs a passing name before it can settle as
// a. An empty result is reported on standard error but counts as success.
TEST_F(SettleTest, WhatTheResultIs) {
  const std::string abs = work_ + "/dir/a.zip";
  // clang-format off
  const struct {
    const char* name;
    std::string script;
    std::vector<std::string> args;
    outcome o;
    // Last and with a default, so that rows without markers can leave it out.
    std::vector<std::string> markers = {};
  } rows[] = {
    { "one file", "printf data > f\n", { "a.zip" },
      { "f\n", "", 0, "a.zip=z\nf=data\n" } },
    { "one directory", "mkdir d; printf 1 > d/x\n", { "a.zip" },
      { "d/\n", "", 0, "a.zip=z\nd/\nd/x=1\n" } },
    { "one symbolic link", "ln -s d l\n", { "a.zip" },
      { "l\n", "", 0, "a.zip=z\nl -> d\n" } },
    { "one dotfile", "printf h > .h\n", { "a.zip" },
      { ".h\n", "", 0, ".h=h\na.zip=z\n" } },
    { "several entries", "touch .x y\n", { "a.zip" },
      { "a/\n", "", 0, "a/\na/.x=\na/y=\na.zip=z\n" } },
    { "empty", "true\n", { "a.zip" },
      { "", "plix: empty archive: a.zip\n", 0, "a.zip=z\n" } },
    // The output directory holds the entry's own name in the first pass
    // and gives it up in the second.
    { "directory named like its output", "mkdir a; printf 1 > a/x\n",
      { "a.zip" }, { "a/\n", "", 0, "a/\na/x=1\na.zip=z\n" } },
    { "file named like its output", "printf 1 > a\n", { "a.zip" },
      { "a\n", "", 0, "a=1\na.zip=z\n" } },
    // The archive beside it is never replaced.
    { "the archive's own name", "rm a.zip; printf inner > a.zip\n",
      { "a.zip" }, { "1-a.zip\n", "", 0, "1-a.zip=inner\na.zip=z\n" } },
    // -a puts the result beside the archive.
    { "-a, one file", "printf data > f\n", { "-a", "dir/a.zip" },
      { "dir/f\n", "", 0, "a.zip=z\ndir/\ndir/a.zip=z\ndir/f=data\n" } },
    { "-a, absolute", "printf data > f\n", { "-a", abs },
      { work_ + "/dir/f\n", "", 0,
        "a.zip=z\ndir/\ndir/a.zip=z\ndir/f=data\n" } },
    { "-a, ./a.zip", "printf data > f\n", { "-a", "./a.zip" },
      { "./f\n", "", 0, "a.zip=z\nf=data\n" } },
    { "-a, several", "touch x y\n", { "-a", "dir/a.zip" },
      { "dir/a/\n", "", 0,
        "a.zip=z\ndir/\ndir/a/\ndir/a/x=\ndir/a/y=\ndir/a.zip=z\n" } },
    { "-a, named like its output", "mkdir a\n", { "-a", "dir/a.zip" },
      { "dir/a/\n", "", 0, "a.zip=z\ndir/\ndir/a/\ndir/a.zip=z\n" } },
    { "without -a, from a directory", "printf data > f\n", { "dir/a.zip" },
      { "f\n", "", 0, "a.zip=z\ndir/\ndir/a.zip=z\nf=data\n" } },
    // The subdirectory marker keeps the output directory for a single
    // entry, but not for none.
    { "subdirectory, single entry", "printf 1 > f\n", { "a.zip" },
      { "a/\n", "", 0, "a/\na/f=1\na.zip=z\n" }, { "subdirectory" } },
    { "subdirectory, named like the output", "mkdir a\n", { "a.zip" },
      { "a/\n", "", 0, "a/\na/a/\na.zip=z\n" }, { "subdirectory" } },
    { "subdirectory, empty", "true\n", { "a.zip" },
      { "", "plix: empty archive: a.zip\n", 0, "a.zip=z\n" },
      { "subdirectory" } },
    { "subdirectory and permissions", "printf 1 > f\n", { "a.zip" },
      { "a/\n", "", 0, "a/\na/f=1\na.zip=z\n" },
      { "subdirectory", "permissions" } },
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fresh("zip", row.script, row.markers);
    // dir is made only for the rows that name it, as it would show in the expected tree of the
    // others. The a.zip made by fresh stays beside it and must come through untouched.
    if (row.args.back().find("dir/") != std::string::npos) {
      make_dir(work_ + "/dir");
      write_file(work_ + "/dir/a.zip", "z");
    }
    expect(plix(row.args), row.o);
  }
}

// Six names are tried for an entry: x itself, then 1-x to 5-x. When none is free the job fails,
// and the output directory goes with the entry in it, even without -c.
TEST_F(SettleTest, NamesAlreadyTakenAreNeverReplaced) {
  // clang-format off
  const struct {
    const char* name;
    std::string script;
    std::vector<std::string> taken;  // made before the run, as directories
    outcome o;
  } rows[] = {
    // Output in 1-a, entry to 2-a, then back down to 1-a.
    { "entry named like the output, name taken", "mkdir a; printf 1 > a/x\n",
      { "a" }, { "1-a/\n", "", 0, "1-a/\n1-a/x=1\na/\na/mine=\na.zip=z\n" } },
    { "entry named like the output, two taken", "printf 1 > a\n",
      { "a", "1-a" },
      { "2-a\n", "", 0, "1-a/\n1-a/mine=\n2-a=1\na/\na/mine=\na.zip=z\n" } },
    { "first variant taken", "printf 1 > x\n", { "x" },
      { "1-x\n", "", 0, "1-x=1\na.zip=z\nx/\nx/mine=\n" } },
    { "five taken, the sixth free", "printf 1 > x\n",
      { "x", "1-x", "2-x", "3-x", "4-x" },
      { "5-x\n", "", 0,
        "1-x/\n1-x/mine=\n2-x/\n2-x/mine=\n3-x/\n3-x/mine=\n4-x/\n"
        "4-x/mine=\n5-x=1\na.zip=z\nx/\nx/mine=\n" } },
    { "all six taken, file", "printf 1 > x\n",
      { "x", "1-x", "2-x", "3-x", "4-x", "5-x" },
      { "", "plix: failed to rename (File exists): a/x\n", 1, "" } },
    { "all six taken, directory", "mkdir x\n",
      { "x", "1-x", "2-x", "3-x", "4-x", "5-x" },
      { "", "plix: failed to rename (File exists): a/x\n", 1, "" } },
    // The output directory is variant 0 of its own entry's name.
    { "all six taken, named like the output", "printf 1 > a\n",
      { "1-a", "2-a", "3-a", "4-a", "5-a" },
      { "", "plix: failed to rename (File exists): a/a\n", 1, "" } },
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fresh("zip", row.script);
    for (const std::string& t : row.taken) {
      make_dir(work_ + "/" + t);
      // The file makes each taken directory recognizable: if it were replaced, or the entry were
      // put inside it, the tree would differ.
      write_file(work_ + "/" + t + "/mine", "");
    }
    const std::string before = tree(work_);
    outcome o = row.o;
    // An empty tree in a row stands for the state before the run. It cannot be mistaken for a real
    // expectation, because a.zip remains in each of these rows.
    if (o.tree.empty()) {
      o.tree = before;  // nothing changed at all
    }
    expect(plix({ "a.zip" }), o);
  }
}

// Checks four things about the marker: the exact arguments given to chmod, the modes that result,
// that it runs for an empty output too, and what its failure does to the job.
TEST_F(SettleTest, PermissionsMarkerRunsChmodOnTheOutput) {
  // chmod is found through PATH; the stand-in records its arguments.
  const std::string args_file = root_ + "/chmod-args";
  write_file(bin_ + "/chmod",
             "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + args_file +
                 "'\nexec /bin/chmod \"$@\"\n",
             0755);
  // The wrapper calls /bin/chmod by its full path, so its own calls stay out of the record. The
  // modes 600 and 700 are narrower than those expected later, so the marker's effect can be seen.
  sys_wrapper("zip",
              "mkdir d; printf 1 > d/f; /bin/chmod 600 d/f; /bin/chmod 700 d\n",
              { "permissions" });
  write_file(work_ + "/a.zip", "z");
  make_dir(work_ + "/dir");
  write_file(work_ + "/dir/a.zip", "z");
  // umask can only be read by setting it, so the old value is put back at once.
  const mode_t mask = umask(022);
  umask(mask);

  run_result r = plix({ "a.zip" });
  EXPECT_EQ(r.out, "d/\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // The path is a and not d: chmod runs on the output directory before its entry is moved up.
  // \"a=\" clears the old bits, and \"+rwX\", naming no class of users, then adds bits within the
  // umask, with execute only for directories here.
  EXPECT_EQ(read_file(args_file), "-R\na=,+rwX\na\n");
  const struct {
    const char* path;
    mode_t mode;
  } modes[] = { { "d", 0777 }, { "d/f", 0666 } };
  for (const auto& m : modes) {
    struct stat st;
    ASSERT_EQ(lstat((work_ + "/" + m.path).c_str(), &st), 0);
    // Under a umask of 022 this means 0755 for d and 0644 for d/f.
    EXPECT_EQ(st.st_mode & 07777, m.mode & ~mask) << m.path;
  }

  remove_all(args_file);
  r = plix({ "-a", "dir/a.zip" });
  EXPECT_EQ(r.out, "dir/d/\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(args_file), "-R\na=,+rwX\ndir/a\n");

  // It runs before the output is looked at, an empty one too.
  remove_all(args_file);
  remove_all(sys_ + "/zip");
  sys_wrapper("zip", "true\n", { "permissions" });
  r = plix({ "a.zip" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "plix: empty archive: a.zip\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(args_file), "-R\na=,+rwX\na\n");

  // A failing chmod takes the whole output with it.
  write_file(bin_ + "/chmod", "#!/bin/sh\necho no >&2\nexit 1\n", 0755);
  remove_all(sys_ + "/zip");
  sys_wrapper("zip", "printf 1 > f\n", { "permissions" });
  // The results of the earlier runs are removed, so the last tree can show that f is gone and only
  // the inputs are left.
  remove_all(work_ + "/d");
  remove_all(work_ + "/dir/d");
  r = plix({ "a.zip" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "no\nplix: could not normalize permissions: a\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(tree(work_), "a.zip=z\ndir/\ndir/a.zip=z\n");
}

// The caller may read standard output as a list of results, so what the wrapper, chmod and rm
// print there has to come out on standard error instead.
TEST_F(SettleTest, OnlyResultLinesReachStandardOutput) {
  // chmod and rm print on both streams, and so does the wrapper.
  for (const char* tool : { "chmod", "rm" }) {
    write_file(bin_ + "/" + tool,
               std::string("#!/bin/sh\necho ") + tool + " out; echo " + tool +
                   " err >&2\nexec /bin/" + tool + " \"$@\"\n",
               0755);
  }
  // The closing test is the script's exit status: 0 for a.zip and 1 for b.zip. One run thus takes
  // a job through chmod and another through the cleanup with rm.
  sys_wrapper("zip",
              "echo w out; echo w err >&2; touch \"$Name\"\n"
              "[ \"$Name\" = a ]\n",
              { "permissions" });
  write_file(work_ + "/a.zip", "z");
  write_file(work_ + "/b.zip", "z");
  const run_result r = plix({ "-c", "a.zip", "b.zip" });
  EXPECT_EQ(r.out, "a\n");
  // The order shows which tool runs when: chmod follows only the wrapper that succeeded, and rm
  // runs only for the failed job, after its message.
  EXPECT_EQ(r.err,
            "w out\nw err\nchmod out\nchmod err\n"
            "w out\nw err\nplix: could not extract archive: b.zip\n"
            "rm out\nrm err\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(tree(work_), "a=\na.zip=z\nb.zip=z\n");
}

// -c matters only for a failed job and -u only for one whose extraction succeeded, an empty result
// included. With both given, a failure removes the output and keeps the archive.
TEST_F(SettleTest, CleanupAndUnlinkAtTheJobsEnd) {
  const std::string fail = "plix: could not extract archive: a.zip\n";
  // clang-format off
  const struct {
    const char* name;
    std::string script;
    std::vector<std::string> args;
    std::vector<std::string> files;  // besides the archive; "/" ends a dir
    outcome o;
  } rows[] = {
    { "failed, partial result kept", "printf x > f; exit 1\n", { "a.zip" },
      {}, { "f\n", fail, 1, "a.zip=z\nf=x\n" } },
    { "failed, -u keeps the archive", "printf x > f; exit 1\n",
      { "-u", "a.zip" }, { "a.z01" },
      { "f\n", fail, 1, "a.z01=a.z01\na.zip=z\nf=x\n" } },
    { "failed, -c", "printf x > f; mkdir d; exit 1\n", { "-c", "a.zip" }, {},
      { "", fail, 1, "a.zip=z\n" } },
    { "failed, -c -u", "touch f; exit 1\n", { "-cu", "a.zip" }, { "a.z01" },
      { "", fail, 1, "a.z01=a.z01\na.zip=z\n" } },
    { "-c, success", "printf x > f\n", { "-c", "a.zip" }, {},
      { "f\n", "", 0, "a.zip=z\nf=x\n" } },
    { "-u unlinks the archive and its auxiliary files", "printf x > f\n",
      { "-u", "a.zip" }, { "a.z01", "a.z02", "a.txt" },
      { "f\n", "", 0, "a.txt=a.txt\nf=x\n" } },
    { "-u through the directory part", "printf x > f\n",
      { "-u", "dir/a.zip" }, { "dir/a.zip", "dir/a.z01", "a.z02" },
      { "f\n", "", 0, "a.z02=a.z02\na.zip=z\ndir/\nf=x\n" } },
    { "-u, -e: the real names go", "printf x > f\n",
      { "-u", "-e", "zip", "dir/data" }, { "dir/data", "dir/data.z01" },
      { "f\n", "", 0, "a.zip=z\ndir/\nf=x\n" } },
    { "-u after an empty result", "true\n", { "-u", "a.zip" }, { "a.z01" },
      { "", "plix: empty archive: a.zip\n", 0, "" } },
    // One unlink fails; the others still happen and the job fails. The
    // archive is the first to go, whatever the listing order.
    { "-u, the archive already gone", "rm ../a.zip; printf x > f\n",
      { "-u", "a.zip" }, { "a.z01", "a.z02" },
      { "f\n", "plix: failed to delete (No such file or directory): a.zip\n",
        1, "f=x\n" } },
    { "-u, one unlink fails", "printf x > f\n", { "-u", "a.zip" },
      { "a.z01/", "a.z02", "a.z03" },
      { "f\n", "plix: failed to delete (Is a directory): a.z01\n", 1,
        "a.z01/\nf=x\n" } },
    { "-u, one unlink fails, directory part", "printf x > f\n",
      { "-u", "dir/a.zip" }, { "dir/a.zip", "dir/a.z01/", "dir/a.z02" },
      { "f\n", "plix: failed to delete (Is a directory): dir/a.z01\n", 1,
        "a.zip=z\ndir/\ndir/a.z01/\nf=x\n" } },
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The second alternative makes names such as a.z01 auxiliary files of a.zip, while a.txt
    // matches neither and must survive -u.
    fresh("zip|z[0-9]+", row.script);
    make_dir(work_ + "/dir");
    for (const std::string& f : row.files) {
      if (f.back() == '/') {
        // unlink refuses a directory, so a.z01/ makes exactly one deletion fail while those around
        // it can succeed.
        make_dir(work_ + "/" + f);
      } else {
        // The content is the name without its directory: dir/a.z01 holds \"a.z01\". Without a
        // slash, rfind gives npos, and adding 1 wraps to 0, so the whole name is used.
        write_file(work_ + "/" + f, f.substr(f.rfind('/') + 1));
      }
    }
    // rmdir removes only an empty directory, so its failure is expected, and ignored, when a row
    // has put files into dir.
    rmdir((work_ + "/dir").c_str());  // kept only when a row uses it
    expect(plix(row.args), row.o);
  }
}

// Good operands stand at both ends of the list, so e.zip shows that none of the failures between
// them stops the run.
TEST_F(SettleTest, EveryOperandGetsItsOwnJob) {
  // For b the script leaves a partial file and exits 3; -c removes the file, and plix itself still
  // exits 1. For the other names the test is false and the script goes on to printf.
  sys_wrapper("zip",
              "[ \"$Name\" = b ] && { touch x; exit 3; }\n"
              "printf \"$Name\" > \"$Name.out\"\n");
  for (const char* f : { "a.zip", "b.zip", "c.txt", "e.zip" }) {
    write_file(work_ + "/" + f, "z");
  }
  make_dir(work_ + "/d.zip");
  // The link itself exists but its target does not, and plix reports it just like a missing file.
  symlink("missing", (work_ + "/dangling.zip").c_str());
  const run_result r = plix({ "-c", "a.zip", "missing.zip", "d.zip", "c.txt",
                              "dangling.zip", "a.zip/", "b.zip", "e.zip" });
  EXPECT_EQ(r.out, "a.out\ne.out\n");
  // The messages come in operand order. \"a.zip/\" names a regular file with a trailing slash,
  // which the system rejects as not a directory, although a.zip was extracted earlier in the same
  // run.
  EXPECT_EQ(r.err,
            "plix: does not exist: missing.zip\n"
            "plix: is a directory: d.zip\n"
            "plix: no matching extractor: c.txt\n"
            "plix: does not exist: dangling.zip\n"
            "plix: failed to get information (Not a directory): a.zip/\n"
            "plix: could not extract archive: b.zip\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(tree(work_),
            "a.out=a\na.zip=z\nb.zip=z\nc.txt=z\nd.zip/\n"
            "dangling.zip -> missing\ne.out=e\ne.zip=z\n");
}

}  // namespace
}  // namespace plix_test
