// Permissions as an unprivileged user meets them, where root's privileges
// would hide every fault: directories that cannot be written, read or
// searched, and read-only trees that must still move or go.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace plix_test {
namespace {

// Plix is run as uid 65534 against trees whose modes deny it something, and the output, exit
// status and files left behind are compared with a table row. A row goes through the same order:
// the files and the wrapper are laid out as root, run_unprivileged then switches plix over, and
// only after that come the last chmod and the fingerprint. launcher_ carries that switch from row
// to row, so it is cleared before the next row is laid out.
class PermissionsTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (geteuid() != 0) {
      GTEST_SKIP() << "needs root, to run plix as the unprivileged uid 65534";
    }
  }

  // A working directory holding nothing but a.zip, and plix as root again
  // until run_unprivileged.
  void fresh_work() {
    launcher_.clear();
    remove_all(work_);
    make_dir(work_);
    write_file(work_ + "/a.zip", "z");
  }

  static mode_t mode_of(const std::string& path) {
    // lstat keeps a symbolic link from lending its target's mode. A path that is missing gives
    // 07777, a mode no row expects, so an absent result cannot pass for one of mode 0000.
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
  }
};

// The two wrapper rows take away only search permission: the owner can still list the names, but a
// lookup below them fails, first for the two markers and then for the command itself. With -a the
// output goes beside the archive, so a read-only current directory does no harm there.
TEST_F(PermissionsTest, DirectoriesThatCannotBeWrittenReadOrSearched) {
  const std::string arc = root_ + "/arc";
  // clang-format off
  const struct {
    const char* name;
    std::string chmod_path;  // made mode below once the tree is nobody's
    mode_t mode;
    std::vector<std::string> args;
    // An empty out also marks the row as a failure: the expected status and the expected new files
    // are both derived from it.
    std::string out, err;
  } rows[] = {
    { "current directory not writable", work_, 0555, { "a.zip" }, "",
      "plix: failed to create directory (Permission denied): a\n" },
    { "current directory not writable, -a elsewhere", work_, 0555,
      { "-a", "../arc/b.zip" }, "../arc/f\n", "" },
    { "archive directory not readable", arc, 0333, { "../arc/b.zip" }, "",
      "plix: failed to open directory (Permission denied): ../arc/\n" },
    { "archive directory not searchable", arc, 0666, { "../arc/b.zip" }, "",
      "plix: failed to get information (Permission denied): ../arc/b.zip\n" },
    { "user wrapper directory not searchable", home_ + "/.plix", 0644,
      { "-c", "a.zip" }, "",
      "plix: failed to get information (Permission denied): " + home_ +
          "/.plix/zip/permissions\n"
          "plix: failed to get information (Permission denied): " +
          home_ + "/.plix/zip/subdirectory\n"
          "plix: failed to run command (Permission denied): " +
          home_ + "/.plix/zip/extract\n"
          "plix: could not extract archive: a.zip\n" },
    { "system wrapper not searchable", sys_ + "/zip", 0600, { "-c", "a.zip" },
      "",
      "plix: failed to get information (Permission denied): " + work_ +
          "/../sys/zip/permissions\n"
          "plix: failed to get information (Permission denied): " +
          work_ + "/../sys/zip/subdirectory\n"
          "plix: failed to run command (Permission denied): " +
          work_ + "/../sys/zip/extract\n"
          "plix: could not extract archive: a.zip\n" },
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    launcher_.clear();
    // These three are rebuilt for each row, so a wrapper from the row before cannot answer in
    // place of the one under test. work_ is kept and only its archive is written again.
    remove_all(arc);
    remove_all(sys_ + "/zip");
    remove_all(home_ + "/.plix");
    make_dir(home_ + "/.plix");
    make_dir(arc);
    write_file(work_ + "/a.zip", "a");
    write_file(arc + "/b.zip", "b");
    const std::string script = "echo x > f\n";
    // The wrapper must lie behind the directory that is closed to plix. Only one row closes
    // ~/.plix; the others use the system wrapper.
    if (row.chmod_path == home_ + "/.plix") {
      wrapper(home_ + "/.plix", "zip", script);
    } else {
      sys_wrapper("zip", script);
    }
    ASSERT_TRUE(run_unprivileged());
    chmod(row.chmod_path.c_str(), row.mode);
    // Taken after the chmod, so that the comparison covers what plix did and not the preparation.
    const auto before = fingerprint(root_);
    const run_result r = plix(row.args);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.status, row.out.empty() ? 1 : 0);
    // Only the printed result is new; everything else is as it was.
    EXPECT_EQ(changed_since(before, root_), std::vector<std::string>{});
    auto after = fingerprint(root_);
    // Restored only once the second fingerprint is taken. work_ outlives the row, so its 0555
    // would otherwise carry over to the rows that follow.
    chmod(row.chmod_path.c_str(), 0755);
    // Dropping the paths known before leaves the added ones: arc/f for the -a row, none for the
    // failures.
    for (const auto& entry : before) {
      after.erase(entry.first);
    }
    std::string added;
    for (const auto& entry : after) {
      added += entry.first + "\n";
    }
    EXPECT_EQ(added, row.out.empty() ? "" : "arc/f\n");
  }
}

// Moving a directory to another parent rewrites its \"..\" entry, so an unprivileged user needs
// write permission on the directory itself and not just on both parents. These modes withhold it,
// yet the move must succeed and the mode must be the same afterwards.
TEST_F(PermissionsTest, AReadOnlyTopDirectoryTakesItsPlaceKeepingItsMode) {
  // clang-format off
  const struct {
    const char* name;
    const char* entry;  // the single top-level directory the wrapper makes
    mode_t mode;
    std::vector<std::string> taken;
    std::vector<std::string> args;
    std::string out, err;
    int status;
  } rows[] = {
    { "read-only", "m", 0555, {}, { "a.zip" }, "m/\n", "", 0 },
    { "named like its output directory", "a", 0555, {}, { "a.zip" }, "a/\n",
      "", 0 },
    { "name taken", "m", 0555, { "m" }, { "a.zip" }, "1-m/\n", "", 0 },
    { "not even readable", "m", 0000, {}, { "a.zip" }, "m/\n", "", 0 },
    { "read-only, wrapper failed", "m", 0500, {}, { "a.zip" }, "m/\n",
      "plix: could not extract archive: a.zip\n", 1 },
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fresh_work();
    for (const std::string& t : row.taken) {
      write_file(work_ + "/" + t, "taken");
    }
    const std::string e = row.entry;
    // The mode is spelled out as three octal digits: 0555 is 365, and 365 / 64, 365 / 8 % 8 and
    // 365 % 8 give 5, 5 and 5. The top directory is changed last, because under mode 0000 nothing
    // below it could be reached any more. A failing row exits 1 only after the tree is complete.
    sys_wrapper("zip", "mkdir -p " + e + "/sub && echo x > " + e +
                           "/sub/f && chmod 555 " + e + "/sub && chmod " +
                           std::to_string(row.mode / 64) +
                           std::to_string(row.mode / 8 % 8) +
                           std::to_string(row.mode % 8) + " " + e +
                           (row.status != 0 ? " && exit 1\n" : "\n"));
    ASSERT_TRUE(run_unprivileged());
    const run_result r = plix(row.args);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.status, row.status);
    // The two characters cut off are the slash and the newline, so \"1-m/\\n\" gives 1-m.
    const std::string result = work_ + "/" + r.out.substr(0, r.out.size() - 2);
    EXPECT_EQ(mode_of(result), row.mode);
    EXPECT_EQ(mode_of(result + "/sub"), 0555u);
    chmod(result.c_str(), 0755);
    // The blank line comes from echo, whose newline is part of f's content; tree adds its own
    // after it.
    EXPECT_EQ(tree(result), "sub/\nsub/f=x\n\n");
    std::string rest;
    for (const std::string& t : row.taken) {
      rest += t + "=taken\n";
    }
    remove_all(result);
    // With the result gone, only the archive and the file that held the name may remain, so a
    // leftover output directory would show here.
    EXPECT_EQ(tree(work_), "a.zip=z\n" + rest);
  }
}

// Removing an entry takes write and search permission on its directory, and listing one takes read
// permission, so -c has to get past the modes the wrapper left.
TEST_F(PermissionsTest, CleanupRemovesReadOnlyAndUnreadableTreesWhole) {
  const struct {
    const char* name;
    // Where both are closed, chmod names the inner directory before the outer one, as the inner
    // could not be reached once the outer is unsearchable.
    std::string script;
  } rows[] = {
    { "read-only tree",
      "mkdir -p d/e && echo x > d/e/f && chmod 555 d/e d; exit 1\n" },
    { "unreadable tree",
      "mkdir -p d/e && echo x > d/e/f && chmod 000 d/e d; exit 1\n" },
    { "read-only output directory", "echo x > f; chmod 555 .; exit 1\n" },
    { "unsearchable output directory",
      "mkdir d; echo x > d/f; chmod 000 d .; exit 1\n" },
    { "read-only tree beside a symbolic link out",
      "ln -s ../keep out; mkdir d; echo x > d/f; chmod 555 d; exit 1\n" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fresh_work();
    // The target of the link in the last row. A cleanup that followed the link would reach k, and
    // its loss would show in the fingerprint.
    make_dir(work_ + "/keep", 0500);
    write_file(work_ + "/keep/k", "k", 0400);
    sys_wrapper("zip", row.script);
    ASSERT_TRUE(run_unprivileged());
    chmod((work_ + "/keep").c_str(), 0500);
    const auto before = fingerprint(work_);
    // -u is given as well: the job fails, so the archive must still be there, which the equal
    // fingerprints confirm.
    const run_result r = plix({ "-cu", "a.zip" });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "plix: could not extract archive: a.zip\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(fingerprint(work_), before);
  }
}

}  // namespace
}  // namespace plix_test
