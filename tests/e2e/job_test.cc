// One archive's job up to the wrapper's end: the names it is given, the
// output directory, the links the wrapper finds, what is unstaged, and how
// the wrapper is run.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace plix_test {
namespace {

// Rows of a table share one test directory, since SetUp runs once per TEST_F, so each loop calls
// reset_work before it sets up its own files. Wrappers in sys_ outlast that reset: a test whose
// script is the same for all its rows installs it once, and one whose script differs removes and
// rewrites it inside the loop.
class JobTest : public E2eTest {
 protected:
  // A fresh, empty working directory and no record, between table rows.
  void reset_work() {
    // The record goes too, because recorded() and the exists(rec_) checks must speak of the
    // current row; a record left from the row before would pass for a wrapper run that did not
    // happen.
    remove_all(work_);
    remove_all(rec_);
    make_dir(work_);
  }

  // The recorder's lines for one run with no option that shows in the
  // environment.
  static std::string record(const std::string& link_name,
                            const std::string& cwd, const std::string& name,
                            const std::string& links) {
    // cwd and Name are separate because they differ when the stem is taken: for data.bin beside
    // itself the directory is 1-data.bin while Name stays data.bin. The argument is the link's
    // name after "./", not the operand. links must bring its own newlines, one line per link in
    // sorted order.
    return "argc=1\narg=./" + link_name + "\ncwd=" + cwd + "\nName=" + name +
           "\nVerbose=<unset>\nKeep=\nPOSIXLY_CORRECT=\n" + links;
  }
};

// Follows the operand's spelling through to three results: the link name with its extension part
// lower-cased, the output directory, and the link target as seen from inside that directory.
// Without -a, dir/a.zip gives a/ and the target ../dir/a.zip; with -a it gives dir/a/ and
// ../a.zip.
TEST_F(JobTest, NamesLinksAndWhatTheWrapperIsGiven) {
  // Two entries keep the result inside the output directory, so its name can be checked. A single
  // entry would be moved up beside it and the directory would go.
  const std::string several = "touch x y\n";
  // The pattern covers z01 as well, which is what makes a.z01 an auxiliary file of a.zip.
  sys_wrapper("zip|z01", recorder(several));
  sys_wrapper("gz", recorder(several));
  // Both this pattern and gz match data.tar.gz. The longer match leaves the stem data, while -e gz
  // leaves data.tar, so the printed directory tells which one was used.
  sys_wrapper("tar[.]gz", recorder(several));
  const std::string abs = work_ + "/dir/a.zip";
  // clang-format off
  const struct {
    std::vector<std::string> files;
    std::vector<std::string> args;
    // Held without the newline that plix prints; the loop adds it. An absolute operand with -a is
    // printed as an absolute path.
    std::string out;  // the output directory, printed with "/"
    std::string record;
  } rows[] = {
    // The stem keeps its case, the extension part is lower-cased.
    { { "Data.TAR.GZ" }, { "Data.TAR.GZ" }, "Data/",
      record("Data.tar.gz", "Data", "Data",
             "link=Data.tar.gz -> ../Data.TAR.GZ\n") },
    { { "My.Data.ZIP" }, { "My.Data.ZIP" }, "My.Data/",
      record("My.Data.zip", "My.Data", "My.Data",
             "link=My.Data.zip -> ../My.Data.ZIP\n") },
    // -e appends the extension unless the name already ends in it.
    { { "dir/data.bin" }, { "-e", "zip", "dir/data.bin" }, "data.bin/",
      record("data.bin.zip", "data.bin", "data.bin",
             "link=data.bin.zip -> ../dir/data.bin\n") },
    { { "a.ZIP" }, { "-e", "zip", "a.ZIP" }, "a/",
      record("a.zip", "a", "a", "link=a.zip -> ../a.ZIP\n") },
    { { "dir/.zip" }, { "-e", "zip", "dir/.zip" }, ".zip/",
      record(".zip.zip", ".zip", ".zip", "link=.zip.zip -> ../dir/.zip\n") },
    { { "dir/data", "dir/data.z01" }, { "-e", "zip", "dir/data" }, "data/",
      record("data.zip", "data", "data",
             "link=data.z01 -> ../dir/data.z01\n"
             "link=data.zip -> ../dir/data\n") },
    // -e picks the shorter extension over the longest one.
    { { "dir/data.tar.gz" }, { "-e", "gz", "dir/data.tar.gz" }, "data.tar/",
      record("data.tar.gz", "data.tar", "data.tar",
             "link=data.tar.gz -> ../dir/data.tar.gz\n") },
    { { "dir/data.tar.gz" }, { "dir/data.tar.gz" }, "data/",
      record("data.tar.gz", "data", "data",
             "link=data.tar.gz -> ../dir/data.tar.gz\n") },
    // Beside the archive, the archive itself holds the stem's name.
    { { "data.bin" }, { "-e", "zip", "data.bin" }, "1-data.bin/",
      record("data.bin.zip", "1-data.bin", "data.bin",
             "link=data.bin.zip -> ../data.bin\n") },
    // The operand's shapes: bare, with a directory part, absolute; with
    // and without -a. Auxiliary links are made the same way.
    { { "a.zip" }, { "a.zip" }, "a/",
      record("a.zip", "a", "a", "link=a.zip -> ../a.zip\n") },
    { { "a.zip" }, { "-a", "a.zip" }, "a/",
      record("a.zip", "a", "a", "link=a.zip -> ../a.zip\n") },
    { { "a.zip" }, { "./a.zip" }, "a/",
      record("a.zip", "a", "a", "link=a.zip -> .././a.zip\n") },
    { { "dir/a.zip", "dir/a.z01" }, { "dir/a.zip" }, "a/",
      record("a.zip", "a", "a",
             "link=a.z01 -> ../dir/a.z01\nlink=a.zip -> ../dir/a.zip\n") },
    { { "dir/a.zip", "dir/a.z01" }, { "-a", "dir/a.zip" }, "dir/a/",
      record("a.zip", "a", "a",
             "link=a.z01 -> ../a.z01\nlink=a.zip -> ../a.zip\n") },
    { { "dir/sub/a.zip" }, { "-a", "dir/sub/a.zip" }, "dir/sub/a/",
      record("a.zip", "a", "a", "link=a.zip -> ../a.zip\n") },
    { { "dir/sub/a.zip" }, { "dir/sub/a.zip" }, "a/",
      record("a.zip", "a", "a", "link=a.zip -> ../dir/sub/a.zip\n") },
    { { "dir/a.zip", "dir/a.z01" }, { abs }, "a/",
      record("a.zip", "a", "a",
             "link=a.z01 -> " + work_ + "/dir/a.z01\nlink=a.zip -> " + abs +
                 "\n") },
    { { "dir/a.zip", "dir/a.z01" }, { "-a", abs }, work_ + "/dir/a/",
      record("a.zip", "a", "a",
             "link=a.z01 -> ../a.z01\nlink=a.zip -> ../a.zip\n") },
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args.back() + (row.args.front() == "-a" ? " -a" : ""));
    reset_work();
    // Both directories exist in every row, whether or not its files lie there, so the table can
    // name files at any of the three levels.
    make_dir(work_ + "/dir");
    make_dir(work_ + "/dir/sub");
    for (const std::string& f : row.files) {
      write_file(work_ + "/" + f, "contents of " + f);
    }
    const run_result r = plix(row.args);
    EXPECT_EQ(r.out, row.out + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(recorded(), row.record);
    const std::string target =
        row.out[0] == '/' ? row.out : work_ + "/" + row.out;
    // Only x and y may remain: a link that was not unstaged would show up here as a third entry.
    EXPECT_EQ(tree(target), "x=\ny=\n");
    for (const std::string& f : row.files) {
      // The links lead to the real files, so this catches an unstaging or a wrapper run that
      // reached through a link and altered or removed its target.
      EXPECT_EQ(read_file(work_ + "/" + f), "contents of " + f) << f;
    }
  }
}

// The candidates are a, 1-a, 2-a, 3-a and 4-a, tried in that order. With a, 1-a and 3-a taken the
// gap at 2-a is used, not the name after the highest. When all five are taken the error names the
// last one tried, 4-a.
TEST_F(JobTest, OutputDirectoryTakesTheFirstFreeVariantOfFive) {
  sys_wrapper("zip", recorder("touch x y\n"));
  // clang-format off
  const struct {
    // Relative to work_, so names meant to block an -a run carry the dir/ prefix.
    std::vector<std::string> taken;
    std::string operand;
    bool absolute;
    std::string out;
    std::string err;
  } rows[] = {
    { { "a" }, "a.zip", false, "1-a/\n", "" },
    { { "a", "1-a", "3-a" }, "a.zip", false, "2-a/\n", "" },
    { { "a", "1-a", "2-a", "3-a" }, "a.zip", false, "4-a/\n", "" },
    { { "a", "1-a", "2-a", "3-a", "4-a" }, "a.zip", false, "",
      "plix: failed to create directory (File exists): 4-a\n" },
    { { "dir/a", "dir/1-a", "dir/2-a", "dir/3-a", "dir/4-a" }, "dir/a.zip",
      true, "", "plix: failed to create directory (File exists): dir/4-a\n" },
    // Taken names in the other directory do not count.
    { { "a", "1-a" }, "dir/a.zip", true, "dir/a/\n", "" },
    { { "dir/a" }, "dir/a.zip", false, "a/\n", "" },
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.operand + " " + std::to_string(row.taken.size()));
    reset_work();
    make_dir(work_ + "/dir");
    write_file(work_ + "/" + row.operand, "z");
    // Files and directories alike take a name.
    for (std::size_t i = 0; i < row.taken.size(); ++i) {
      // The kinds alternate by position: for a, 1-a and 3-a, the first and last are files and 1-a
      // is a directory.
      if (i % 2 == 0) {
        write_file(work_ + "/" + row.taken[i], "mine");
      } else {
        make_dir(work_ + "/" + row.taken[i]);
      }
    }
    // Taken after the operand and the occupied names are in place, so that a refused run can be
    // compared with exactly what it found.
    const std::string before = tree(work_);
    std::vector<std::string> args;
    if (row.absolute) {
      args.push_back("-a");
    }
    args.push_back(row.operand);
    const run_result r = plix(args);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.status, row.err.empty() ? 0 : 1);
    if (row.out.empty()) {
      EXPECT_EQ(tree(work_), before);
      // With no output directory to run in, the wrapper must not have been started at all.
      EXPECT_FALSE(exists(rec_));
    } else {
      // In this table out ends in "/" and a newline, so two characters are dropped: "1-a/\n"
      // becomes 1-a.
      const std::string target = row.out.substr(0, row.out.size() - 2);
      EXPECT_EQ(tree(work_ + "/" + target), "x=\ny=\n");
    }
  }
}

TEST_F(JobTest, DeniedOutputDirectoryStopsAtTheFirstRefusal) {
  // Root ignores the write permission that this test takes away, so under root plix has to run as
  // another user. An ordinary user needs no setpriv.
  if (geteuid() == 0 && access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs setpriv (util-linux) to drop root";
  }
  sys_wrapper("zip", "touch x y\n");
  write_file(work_ + "/a.zip", "z");
  // "a" is taken, so the refusal comes at "1-a"; later variants are not
  // tried.
  write_file(work_ + "/a", "mine");
  // The wrapper and files come first, because this hands over the whole directory as it stands.
  // The result is ignored: false only means that the test was not root, and then plix lacks the
  // privilege anyway.
  run_unprivileged();
  chmod(work_.c_str(), 0555);
  const run_result r = plix({ "a.zip" });
  // Write permission returns before the checks, so that the directory can be cleaned up by an
  // ordinary user even if one of them fails.
  chmod(work_.c_str(), 0755);
  EXPECT_EQ(r.out, "");
  // A name that exists moves the search on, but any refusal for lack of permission would repeat
  // for each later name. Hence 1-a is reported here, not 4-a.
  EXPECT_EQ(r.err,
            "plix: failed to create directory (Permission denied): 1-a\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(tree(work_), "a=mine\na.zip=z\n");
}

// An entry is linked when its stem equals the archive's, case included, and its extension matches
// the pattern in either case. So a.Z02 is linked as a.z02, while A.z03, a.b.z04 and ab.z05 have
// other stems. A second file with the archive's own extension, such as a.ZIP beside a.zip, is left
// out rather than colliding with the archive's link.
TEST_F(JobTest, WhichEntriesBecomeAuxiliaryFiles) {
  sys_wrapper("zip|z[0-9]+", recorder("touch x y\n"));
  // clang-format off
  const struct {
    const char* name;
    std::string operand;
    std::vector<std::string> files;
    std::string out;
    std::string links;
  } rows[] = {
    { "stems and extensions", "a.zip",
      { "a.zip", "a.z01", "a.Z02", "A.z03", "a.ZIP", "a.b.z04", "ab.z05",
        "a.txt", "b.z06" },
      "a/",
      "link=a.z01 -> ../a.z01\nlink=a.z02 -> ../a.Z02\n"
      "link=a.zip -> ../a.zip\n" },
    { "dotfiles", ".a.zip", { ".a.zip", ".a.z01", "a.z02" }, ".a/",
      "link=.a.z01 -> ../.a.z01\nlink=.a.zip -> ../.a.zip\n" },
    { "upper-case archive", "a.ZIP", { "a.ZIP", "a.zip", "a.Z01" }, "a/",
      "link=a.z01 -> ../a.Z01\nlink=a.zip -> ../a.ZIP\n" },
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    reset_work();
    for (const std::string& f : row.files) {
      write_file(work_ + "/" + f, f);
    }
    const run_result r = plix({ row.operand });
    EXPECT_EQ(r.out, row.out + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    const std::string stem = row.out.substr(0, row.out.size() - 1);
    // Only the upper-case operand differs from its link name. No row occupies the stem's name, so
    // the directory and Name are both the stem.
    EXPECT_EQ(recorded(), record(row.operand == "a.ZIP" ? "a.zip" : row.operand,
                                 stem, stem, row.links));
    EXPECT_EQ(tree(work_ + "/" + stem), "x=\ny=\n");
  }
}

// Selection goes by name alone. A directory, a link, a dangling link and a FIFO are each linked
// like a regular file, and none is followed to its own target: a.z02 leads to ../a.z02, not to
// a.zip.
TEST_F(JobTest, AuxiliaryFilesOfAnyType) {
  sys_wrapper("zip|z[0-9]+", recorder("touch x y\n"));
  write_file(work_ + "/a.zip", "z");
  make_dir(work_ + "/a.z01");
  ASSERT_EQ(symlink("a.zip", (work_ + "/a.z02").c_str()), 0);
  ASSERT_EQ(symlink("missing", (work_ + "/a.z03").c_str()), 0);
  // Opening a FIFO for reading blocks until a writer comes, so a run that tried to read the
  // auxiliary files would hang here.
  ASSERT_EQ(mkfifo((work_ + "/a.z04").c_str(), 0644), 0);
  const run_result r = plix({ "a.zip" });
  EXPECT_EQ(r.out, "a/\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(recorded(),
            record("a.zip", "a", "a",
                   "link=a.z01 -> ../a.z01\nlink=a.z02 -> ../a.z02\n"
                   "link=a.z03 -> ../a.z03\nlink=a.z04 -> ../a.z04\n"
                   "link=a.zip -> ../a.zip\n"));
  EXPECT_EQ(tree(work_ + "/a"), "x=\ny=\n");
}

// Both a.z01 and a.Z01 call for the link a.z01, and the second symlink call fails. The message is
// the same whichever entry the directory yields first.
TEST_F(JobTest, AuxiliaryNamesDifferingOnlyInCaseCollide) {
  sys_wrapper("zip|z01", recorder("touch x y\n"));
  for (const char* f : { "a.zip", "a.z01", "a.Z01" }) {
    write_file(work_ + "/" + f, f);
  }
  const run_result r = plix({ "a.zip" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "plix: failed to create symbolic link (File exists): a/a.z01\n");
  EXPECT_EQ(r.status, 1);
  // A failure while staging ends the job before the wrapper starts, and the output directory goes
  // together with the links already made in it.
  EXPECT_FALSE(exists(rec_));
  EXPECT_EQ(tree(work_), "a.Z01=a.Z01\na.z01=a.z01\na.zip=a.zip\n");
}

// A link counts as plix's own only while it is the one that was made. Once the wrapper replaces,
// re-points or touches it, it is treated as output and moved up, under the name 1-a.zip because
// the archive holds a.zip.
TEST_F(JobTest, UnstagingRemovesOnlyTheLinksAsMade) {
  // The two originals must survive every row. In the sorted listing, names starting with 1- come
  // before them and out comes after.
  const std::string kept = "a.z01=1\na.zip=z\n";
  const struct {
    const char* name;
    std::string script;
    std::string out, err;
    // Kept apart from err because a message does not imply failure: an empty archive is reported,
    // yet the status is 0.
    int status;
    std::string tree;  // of the working directory afterwards
  } rows[] = {
    { "untouched", "printf x > out\n", "out\n", "", 0, kept + "out=x\n" },
    { "deleted", "rm a.zip\n", "", "plix: empty archive: a.zip\n", 0, kept },
    { "all deleted", "rm a.zip a.z01\n", "", "plix: empty archive: a.zip\n", 0,
      kept },
    { "replaced by a file", "rm a.zip; printf new > a.zip\n", "1-a.zip\n", "",
      0, "1-a.zip=new\n" + kept },
    { "replaced by a directory", "rm a.zip; mkdir a.zip\n", "1-a.zip/\n", "", 0,
      "1-a.zip/\n" + kept },
    { "re-pointed", "ln -sfn ../a.z01 a.zip\n", "1-a.zip\n", "", 0,
      "1-a.zip -> ../a.z01\n" + kept },
    // Change times count in whole seconds, from a clock that may lag a tick.
    { "touched", "sleep 1.1; touch -h a.z01\n", "1-a.z01\n", "", 0,
      "1-a.z01 -> ../a.z01\n" + kept },
    // Each record is examined, and each failure reported, before the
    // output goes.
    { "directory replaced", "cd .. && rm -rf a && echo f > a\n", "",
      "plix: failed to get information (Not a directory): a/a.zip\n"
      "plix: failed to get information (Not a directory): a/a.z01\n",
      1, kept },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    reset_work();
    // The pattern is the wrapper directory's name, so this removes the script of the row before.
    remove_all(sys_ + "/zip|z01");
    sys_wrapper("zip|z01", row.script);
    write_file(work_ + "/a.zip", "z");
    write_file(work_ + "/a.z01", "1");
    const run_result r = plix({ "a.zip" });
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(tree(work_), row.tree);
  }
}

TEST_F(JobTest, WrapperRunsAndFailures) {
  // The system wrapper directory is the relative ../sys, and messages show it joined to the
  // working directory without being simplified.
  const std::string extract = root_ + "/work/../sys/zip/extract";
  // clang-format off
  const struct {
    const char* name;
    // The directory alone still makes the pattern match, so the failure comes when the wrapper is
    // run, not when it is looked up.
    std::string script;  // empty: no extract at all
    mode_t mode;
    std::vector<std::string> args;
    std::string out, err;
    int status;
    std::string tree;
  } rows[] = {
    { "both streams", "echo to-out; echo to-err >&2; printf x > f\n", 0755,
      { "a.zip" }, "f\n", "to-out\nto-err\n", 0, "a.zip=z\nf=x\n" },
    { "both streams, failing", "echo to-out; echo to-err >&2; touch f g\n"
      "exit 2\n", 0755, { "a.zip" }, "a/\n",
      "to-out\nto-err\nplix: could not extract archive: a.zip\n", 1,
      "a/\na/f=\na/g=\na.zip=z\n" },
    { "both streams, failing, -c", "echo to-out; echo to-err >&2; touch f g\n"
      "exit 2\n", 0755, { "-c", "a.zip" }, "",
      "to-out\nto-err\nplix: could not extract archive: a.zip\n", 1,
      "a.zip=z\n" },
    { "missing extract", "", 0, { "a.zip" }, "",
      "plix: failed to run command (No such file or directory): " + extract +
          "\nplix: could not extract archive: a.zip\n",
      1, "a.zip=z\n" },
    { "extract not executable", "touch f\n", 0644, { "-c", "a.zip" }, "",
      "plix: failed to run command (Permission denied): " + extract +
          "\nplix: could not extract archive: a.zip\n",
      1, "a.zip=z\n" },
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    reset_work();
    remove_all(sys_ + "/zip");
    if (row.script.empty()) {
      make_dir(sys_ + "/zip");
    } else {
      sys_wrapper("zip", row.script);
      // Set after the script is written, so the row's mode is the one in force. With 0644 even
      // root is refused, since execution needs at least one execute bit.
      chmod((sys_ + "/zip/extract").c_str(), row.mode);
    }
    write_file(work_ + "/a.zip", "z");
    const run_result r = plix(row.args);
    // Standard output holds only the names of results. What the wrapper writes to either of its
    // streams arrives on standard error, ahead of plix's own messages.
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.status, row.status);
    // A failed run keeps a/ with f and g unless -c is given. When the wrapper could not start, the
    // empty directory goes even without -c.
    EXPECT_EQ(tree(work_), row.tree);
  }
}

// The file's name is enough for it to be chosen as the wrapper; its type shows only when paths
// below it are used. Each of the three lookups reports its own failure, and the first two do not
// stop the run. In a real wrapper directory, permissions and subdirectory may be missing without a
// message.
TEST_F(JobTest, ARegularFileAsWrapperShowsWhenUsed) {
  write_file(sys_ + "/zip", "not a directory");
  write_file(work_ + "/a.zip", "z");
  const std::string w = root_ + "/work/../sys/zip";
  const run_result r = plix({ "-c", "a.zip" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "plix: failed to get information (Not a directory): " + w +
                       "/permissions\n"
                       "plix: failed to get information (Not a directory): " +
                       w +
                       "/subdirectory\n"
                       "plix: failed to run command (Not a directory): " +
                       w +
                       "/extract\n"
                       "plix: could not extract archive: a.zip\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(tree(work_), "a.zip=z\n");
}

// The unclosed bracket makes the pattern ([zip)$ invalid. It costs a message but not the run: zip
// still matches, the status is 0, and the single file f moves up.
TEST_F(JobTest, PatternThatDoesNotCompileIsSkipped) {
  sys_wrapper("[zip", "printf bad > f\n");
  sys_wrapper("zip", "printf good > f\n");
  write_file(work_ + "/a.zip", "z");
  const run_result r = plix({ "a.zip" });
  EXPECT_EQ(r.out, "f\n");
  EXPECT_EQ(r.err, "plix: failed to compile regular expression: ([zip)$\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(tree(work_), "a.zip=z\nf=good\n");
}

}  // namespace
}  // namespace plix_test
