// Scale: many wrappers, many entries beside the archive and in the result,
// many operands on one command line.
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace plix_test {
namespace {

using ScaleTest = E2eTest;

// The matching must be exact among near neighbours. d.t.e7 fits both e7 and t[.]e7, and the longer
// one must win; e.e1000 is one past the last wrapper although e100 exists, and its failure must
// not stop the other four.
TEST_F(ScaleTest, AThousandWrappersEachTakeTheirOwnExtension) {
  for (int i = 0; i < 1000; ++i) {
    wrapper(home_ + "/.plix", "e" + std::to_string(i),
            "echo e" + std::to_string(i) + " > \"$Name.out\"\n");
  }
  // A longer extension beats all of them.
  wrapper(home_ + "/.plix", "t[.]e7", "echo t.e7 > \"$Name.out\"\n");
  const std::vector<std::string> names = { "a.e0", "b.e999", "c.e500", "d.t.e7",
                                           "e.e1000" };
  for (const std::string& n : names) {
    write_file(work_ + "/" + n, "z");
  }
  const run_result r = plix(names);
  EXPECT_EQ(r.out, "a.out\nb.out\nc.out\nd.out\n");
  EXPECT_EQ(r.err, "plix: no matching extractor: e.e1000\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(work_ + "/a.out"), "e0\n");
  EXPECT_EQ(read_file(work_ + "/b.out"), "e999\n");
  EXPECT_EQ(read_file(work_ + "/c.out"), "e500\n");
  EXPECT_EQ(read_file(work_ + "/d.out"), "t.e7\n");
}

// The directory holds 1 archive, 100 volumes and 9899 other files, 10000 in all.
TEST_F(ScaleTest, TenThousandEntriesBesideTheArchive) {
  // Every volume is read; -u then removes exactly the archive's own files.
  sys_wrapper("zip|z[0-9][0-9]",
              "set -- ./*; echo $# > count; cat ./a.z42 ./a.zip > parts\n");
  const std::string dir = work_ + "/many";
  make_dir(dir);
  write_file(dir + "/a.zip", "main");
  for (int i = 0; i < 100; ++i) {
    // Pads to two digits: 7 becomes 107 and then \"07\".
    const std::string n = std::to_string(100 + i).substr(1);
    write_file(dir + "/a.z" + n, "vol" + n + ";");
  }
  for (int i = 0; i < 9899; ++i) {
    const std::string n = std::to_string(i);
    // Near misses of three kinds, such as b0.zip, a1.z00 and a.x2: another stem with either
    // extension, or the right stem with an extension the pattern does not cover.
    write_file(dir + "/" +
                   (i % 3 == 0   ? "b" + n + ".zip"
                    : i % 3 == 1 ? "a" + n + ".z00"
                                 : "a.x" + n),
               "other");
  }
  const auto before = fingerprint(dir);
  EXPECT_EQ(before.size(), 10000u);
  const run_result r = plix({ "-u", "many/a.zip" });
  EXPECT_EQ(r.out, "a/\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // The wrapper counts before it creates count, so 101 is the archive and its 100 volumes.
  EXPECT_EQ(tree(work_ + "/a"), "count=101\n\nparts=vol42;main\n");
  auto now = fingerprint(dir);
  EXPECT_EQ(now.size(), 9899u);
  EXPECT_EQ(now.count("a.zip") + now.count("a.z00") + now.count("a.z99"), 0u);
  for (const auto& entry : now) {
    // at also demands that the name was there before, so a new file fails the test as a changed
    // one does.
    EXPECT_EQ(before.at(entry.first), entry.second);
  }
}

TEST_F(ScaleTest, TenThousandEntriesInTheResult) {
  const std::string make =
      "i=0; while [ $i -lt 10000 ]; do : > f$i; i=$((i+1)); done\n";
  write_file(work_ + "/a.zip", "z");
  sys_wrapper("zip", make);
  run_result r = plix({ "a.zip" });
  EXPECT_EQ(r.out, "a/\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(fingerprint(work_ + "/a").size(), 10000u);
  // Frees the name a, so that the second run starts from the archive alone.
  remove_all(work_ + "/a");

  // The same entries, but now the wrapper fails and -c has to remove them.
  sys_wrapper("zip", make + "exit 1\n");
  r = plix({ "-c", "a.zip" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "plix: could not extract archive: a.zip\n");
  EXPECT_EQ(tree(work_), "a.zip=z\n");
}

TEST_F(ScaleTest, AThousandOperandsOnOneCommandLine) {
  sys_wrapper("zip", "cat \"$1\" > \"$Name.out\"\n");
  std::vector<std::string> operands;
  std::string out;
  for (int i = 0; i < 1000; ++i) {
    const std::string n = "a" + std::to_string(i);
    operands.push_back(n + ".zip");
    // One operand in the middle has no file; the results after it must still appear, in operand
    // order.
    if (i != 500) {
      write_file(work_ + "/" + n + ".zip", n);
      out += n + ".out\n";
    }
  }
  const run_result r = plix(operands);
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, "plix: does not exist: a500.zip\n");
  EXPECT_EQ(r.status, 1);
  // Samples ten results, from 0 to 999; the missing 500 is not a multiple of 111.
  for (int i = 0; i < 1000; i += 111) {
    const std::string n = "a" + std::to_string(i);
    EXPECT_EQ(read_file(work_ + "/" + n + ".out"), n);
  }
  // 999 archives and 999 results, with no output directory left over.
  EXPECT_EQ(fingerprint(work_).size(), 1998u);
}

}  // namespace
}  // namespace plix_test
