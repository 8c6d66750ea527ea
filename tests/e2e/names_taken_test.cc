// Names already taken near the archive: every file and directory there is
// fingerprinted before and after each case, and none may change.
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace plix_test {
namespace {

using NamesTakenTest = E2eTest;

// Occupies name in dir with a different kind of entry each time, so that
// no kind of entry is ever taken for free.
void occupy(const std::string& dir, const std::string& name, int kind) {
  // Callers pass a running index, so five names a to 4-a become a file, a directory with contents,
  // a link, a private directory and a file again.
  const std::string path = dir + "/" + name;
  switch (kind % 4) {
  case 0:
    E2eTest::write_file(path, "old " + name);
    break;
  case 1:
    E2eTest::make_dir(path);
    E2eTest::write_file(path + "/inner", "inner " + name);
    break;
  case 2:
    // The target does not exist, so a check that follows links would take this name for free.
    symlink("inner-target", path.c_str());
    break;
  default:
    E2eTest::make_dir(path, 0700);
    break;
  }
}

// Each row compares the tree in two directions: changed_since finds old entries altered or gone,
// and the list of added entries finds leftovers. A refused run must therefore leave the directory
// exactly as it was.
TEST_F(NamesTakenTest, NothingTakenEverChanges) {
  // clang-format off
  const struct {
    const char* name;
    std::string script;
    // Created in dir in this order; the position decides what kind of entry each becomes.
    std::vector<std::string> taken;
    bool absolute;  // -a, the archive in sub/
    // An entry named a inside the output directory 1-a finds a taken and ends up as 1-a, the name
    // its own directory held until then. That is why those rows expect the same name for both.
    std::string out, err;
  } rows[] = {
    { "every output directory taken", "printf x > f\n",
      { "a", "1-a", "2-a", "3-a", "4-a" }, false, "",
      "plix: failed to create directory (File exists): 4-a\n" },
    { "every output directory taken, -a", "printf x > f\n",
      { "a", "1-a", "2-a", "3-a", "4-a" }, true, "",
      "plix: failed to create directory (File exists): sub/4-a\n" },
    { "every name of a single file taken", "printf x > f\n",
      { "f", "1-f", "2-f", "3-f", "4-f", "5-f" }, false, "",
      "plix: failed to rename (File exists): a/f\n" },
    { "every name of a single directory taken, -a",
      "mkdir d; printf x > d/f\n", { "d", "1-d", "2-d", "3-d", "4-d", "5-d" },
      true, "", "plix: failed to rename (File exists): sub/a/d\n" },
    { "entry named like its output directory, which is taken",
      "mkdir a; printf x > a/f\n", { "a" }, false, "1-a/\n", "" },
    { "entry named like its output directory, lower names taken",
      "mkdir a; printf x > a/f\n", { "a", "2-a" }, false, "1-a/\n", "" },
    { "entry named like its output directory, only the last free",
      "mkdir a; printf x > a/f\n", { "a", "1-a", "2-a", "3-a" }, false,
      "4-a/\n", "" },
    { "file named like its output directory, -a", "printf x > a\n", {}, true,
      "sub/a\n", "" },
    { "entry named like the archive, -a", "rm a.zip; printf x > a.zip\n",
      { "1-a.zip" }, true, "sub/2-a.zip\n", "" },
    { "link to the archive replaced by a directory, -a",
      "rm a.zip; mkdir a.zip; printf x > a.zip/f\n", {}, true,
      "sub/1-a.zip/\n", "" },
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    remove_all(work_);
    make_dir(work_);
    make_dir(work_ + "/sub");
    // Where the output goes. The archive stays in sub/ either way, so without -a it is not among
    // the names beside the output.
    const std::string dir = row.absolute ? work_ + "/sub" : work_;
    write_file(work_ + "/sub/a.zip", "archive");
    int kind = 0;
    for (const std::string& t : row.taken) {
      occupy(dir, t, kind++);
    }
    sys_wrapper("zip", row.script);
    // Must follow the setup of the archive and the taken names, since anything created later would
    // count as added.
    const auto before = fingerprint(work_);
    const run_result r = plix({ row.absolute ? "-au" : "-u", "sub/a.zip" });
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.status, row.err.empty() ? 0 : 1);
    // -u takes the archive after a success, and only then.
    std::map<std::string, std::string> kept = before;
    // After a success the archive has to be gone, so it is dropped from the entries that must be
    // unchanged. After a failure it stays in kept and its removal would be reported.
    if (row.err.empty()) {
      kept.erase("sub/a.zip");
      EXPECT_FALSE(exists(work_ + "/sub/a.zip"));
    }
    EXPECT_EQ(changed_since(kept, work_), std::vector<std::string>{});
    std::string added;
    for (const auto& entry : fingerprint(work_)) {
      if (before.count(entry.first) == 0) {
        added += entry.first + "\n";
      }
    }
    std::string expect_added;
    if (!row.out.empty()) {
      std::string result = row.out.substr(0, row.out.size() - 1);
      const bool directory = result.back() == '/';
      if (directory) {
        result.pop_back();
      }
      expect_added = result + "\n" + (directory ? result + "/f\n" : "");
    }
    EXPECT_EQ(added, expect_added);
  }
}

}  // namespace
}  // namespace plix_test
