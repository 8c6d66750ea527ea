// Names that break careless programs, as operands, beside the archive and
// inside what the wrapper produces. Each gets its result or a clear
// message, and nothing outside the result changes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace plix_test {
namespace {

// The name in single quotes for a wrapper script.
std::string sh_quote(const std::string& name) {
  std::string quoted = "'";
  for (const char c : name) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

const std::string kMeta = "m$(touch PWNED);`touch PWNED`|&*?[a]'\"<>{}~!#%";
const std::string kLong(251, 'n');  // with ".zip", a 255-byte name

class HostileNamesTest : public E2eTest {
 protected:
  // The entries of root that fingerprint did not show before.
  std::string added_since(const std::map<std::string, std::string>& before) {
    std::string added;
    for (const auto& entry : fingerprint(root_)) {
      if (before.count(entry.first) == 0) {
        added += entry.first + "\n";
      }
    }
    return added;
  }

  // A chain of depth directories of 200-byte names under work_, made one
  // level at a time so that no call sees the whole path; returns the
  // relative path of the deepest.
  std::string deep_dirs(int depth) {
    const std::string d(200, 'd');
    std::string path;
    int fd = open(work_.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth; ++i) {
      mkdirat(fd, d.c_str(), 0755);
      const int next = openat(fd, d.c_str(), O_RDONLY | O_DIRECTORY);
      close(fd);
      fd = next;
      path += (i == 0 ? "" : "/") + d;
    }
    const int file = openat(fd, "a.zip", O_WRONLY | O_CREAT, 0644);
    close(file);
    close(fd);
    return path;
  }
};

TEST_F(HostileNamesTest, OperandsGetTheirResultOrAClearMessage) {
  // Reads the archive and every auxiliary file linked beside it.
  sys_wrapper("zip|z[0-9][0-9]", "cat ./* > \"$Name.out\"\n");
  make_dir(work_ + "/sub");
  make_dir(root_ + "/real");
  symlink("../real", (work_ + "/lnk").c_str());
  make_dir(root_ + "/abs");
  const std::string deep = deep_dirs(22);
  ASSERT_GT(deep.size(), static_cast<std::size_t>(PATH_MAX));
  // clang-format off
  const struct {
    const char* name;
    std::string file;  // created under root_ with contents "A:" + file
    std::string aux;   // an auxiliary file beside it, "" none
    std::vector<std::string> args;
    std::string out, err;
    std::string added;  // the result's physical path under root_
  } rows[] = {
    { "spaces", "work/with  space .zip", "work/with  space .z01",
      { "with  space .zip" }, "with  space .out\n", "",
      "work/with  space .out" },
    { "newline", "work/new\nline.zip", "work/new\nline.z01",
      { "new\nline.zip" }, "new\nline.out\n", "", "work/new\nline.out" },
    { "leading dash after --", "work/-rf.zip", "", { "--", "-rf.zip" },
      "-rf.out\n", "", "work/-rf.out" },
    { "leading dash, -a", "work/-v.zip", "", { "-a", "./-v.zip" },
      "./-v.out\n", "", "work/-v.out" },
    { "shell metacharacters", "work/" + kMeta + ".zip",
      "work/" + kMeta + ".z01", { kMeta + ".zip" }, kMeta + ".out\n", "",
      "work/" + kMeta + ".out" },
    { "backslashes", "work/b\\a\\n\\.zip", "", { "b\\a\\n\\.zip" },
      "b\\a\\n\\.out\n", "", "work/b\\a\\n\\.out" },
    { "not UTF-8", "work/\xff\xfe\x80.zip", "work/\xff\xfe\x80.z01",
      { "\xff\xfe\x80.zip" }, "\xff\xfe\x80.out\n", "",
      "work/\xff\xfe\x80.out" },
    { "255 bytes", "work/" + kLong + ".zip", "", { kLong + ".zip" },
      kLong + ".out\n", "", "work/" + kLong + ".out" },
    { "dot-dot components", "work/x.zip", "", { "sub/../x.zip" },
      "x.out\n", "", "work/x.out" },
    { "dot-dot components, -a", "work/y.zip", "",
      { "-a", "../work/sub/../y.zip" }, "../work/sub/../y.out\n", "",
      "work/y.out" },
    { "through a link to a directory", "real/l.zip", "real/l.z01",
      { "lnk/l.zip" }, "l.out\n", "", "work/l.out" },
    { "through a link to a directory, -a", "real/m.zip", "",
      { "-a", "lnk/m.zip" }, "lnk/m.out\n", "", "real/m.out" },
    { "absolute", "abs/p.zip", "abs/p.z01", { root_ + "/abs/p.zip" },
      "p.out\n", "", "work/p.out" },
    { "absolute, -a", "abs/q.zip", "", { "-a", root_ + "/abs/q.zip" },
      root_ + "/abs/q.out\n", "", "abs/q.out" },
    { "longer than PATH_MAX", "", "", { deep + "/a.zip" }, "",
      "plix: failed to get information (File name too long): " + deep +
          "/a.zip\n",
      "" },
    { "a file used as a directory", "work/f.zip", "", { "f.zip/" }, "",
      "plix: failed to get information (Not a directory): f.zip/\n", "" },
    { "empty", "", "", { "" }, "", "plix: does not exist: \n", "" },
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.file.empty()) {
      write_file(root_ + "/" + row.file, "A:" + row.file);
    }
    if (!row.aux.empty()) {
      write_file(root_ + "/" + row.aux, "X:" + row.aux);
    }
    const auto before = fingerprint(root_);
    const run_result r = plix(row.args);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.status, row.err.empty() ? 0 : 1);
    EXPECT_EQ(changed_since(before, root_), std::vector<std::string>{});
    if (row.out.empty()) {
      EXPECT_EQ(added_since(before), "");
      continue;
    }
    const std::string printed = row.out.substr(0, row.out.size() - 1);
    const std::string result =
        printed[0] == '/' ? printed : work_ + "/" + printed;
    EXPECT_EQ(read_file(result),
              (row.aux.empty() ? "" : "X:" + row.aux) + "A:" + row.file);
    // The one new entry is the result, wherever it was printed to be.
    EXPECT_EQ(added_since(before), row.added + "\n");
    remove_all(result);
  }
  EXPECT_FALSE(exists(work_ + "/PWNED"));
}

TEST_F(HostileNamesTest, EntriesWithHostileNamesMoveUpOrStayIntact) {
  write_file(work_ + "/a.zip", "z");
  const struct {
    const char* name;
    std::string entry;
    bool directory;
  } rows[] = {
    { "leading dash", "-rf", false },
    { "star", "*", true },
    { "newline", "new\nline", false },
    { "only a space", " ", true },
    { "three dots", "...", false },
    { "hidden", ".hidden", true },
    { "shell metacharacters", kMeta, false },
    { "backslashes", "\\\\n\\", true },
    { "not UTF-8", "\xff\xfe\x80", false },
    { "255 bytes", std::string(255, 'e'), true },
  };
  std::string all;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string make =
        row.directory ? "mkdir -- " + sh_quote(row.entry) +
                            " && printf x > ./" + sh_quote(row.entry) + "/f\n"
                      : "printf x > ./" + sh_quote(row.entry) + "\n";
    all += make;
    sys_wrapper("zip", make);
    const run_result r = plix({ "a.zip" });
    EXPECT_EQ(r.out, row.entry + (row.directory ? "/\n" : "\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    const std::string result = work_ + "/" + row.entry;
    EXPECT_EQ(row.directory ? tree(result) : read_file(result),
              row.directory ? "f=x\n" : "x");
    remove_all(result);
    EXPECT_EQ(tree(work_), "a.zip=z\n");
    remove_all(sys_ + "/zip");
  }

  // All of them at once stay together, each intact, in the output directory;
  // with -c a failed run removes them all.
  sys_wrapper("zip", all);
  const auto before = fingerprint(work_);
  run_result r = plix({ "a.zip" });
  EXPECT_EQ(r.out, "a/\n");
  EXPECT_EQ(r.err, "");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(
        read_file(work_ + "/a/" + row.entry + (row.directory ? "/f" : "")),
        "x");
  }
  remove_all(work_ + "/a");
  sys_wrapper("zip", all + "exit 1\n");
  r = plix({ "-c", "a.zip" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "plix: could not extract archive: a.zip\n");
  EXPECT_EQ(fingerprint(work_), before);
}

TEST_F(HostileNamesTest, ALongNameWhoseOnlyVariantIsTakenIsReported) {
  const std::string e(255, 'e');
  write_file(work_ + "/a.zip", "z");
  write_file(work_ + "/" + e, "mine");
  sys_wrapper("zip", "printf x > " + e + "\n");
  const auto before = fingerprint(work_);
  const run_result r = plix({ "-u", "a.zip" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "plix: failed to create hard link (File name too long): 1-" +
                       e + "\nplix: failed to rename (File name too long): a/" +
                       e + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(fingerprint(work_), before);
}

TEST_F(HostileNamesTest, ATreeDeeperThanPathMaxMovesUpOrGoesWhole) {
  // Nests d/leaf one level at a time, each call on short relative paths.
  const std::string d(200, 'd');
  const std::string nest = "mkdir " + d + " && printf x > " + d +
                           "/leaf && i=0 && "
                           "while [ $i -lt 30 ]; do mkdir t && mv " +
                           d + " t/ && mv t " + d +
                           " || exit 9; i=$((i+1)); done\n";
  write_file(work_ + "/a.zip", "z");
  const auto find = [this](const std::string& what) {
    return run_program({ "/usr/bin/find", ".", "-name", what }, work_, {})
        .out.size();
  };
  sys_wrapper("zip", nest);
  run_result r = plix({ "a.zip" });
  EXPECT_EQ(r.out, d + "/\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // ./ and 31 names of 200 bytes and their slashes, then "/leaf\n".
  EXPECT_EQ(find("leaf"), 2 + 31 * 201 + 5);
  remove_all(work_ + "/" + d);

  // Read-only on top of that, left by a failed run under -c.
  sys_wrapper("zip", nest + "chmod -R a-w " + d + "; exit 1\n");
  r = plix({ "-c", "a.zip" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "plix: could not extract archive: a.zip\n");
  EXPECT_EQ(find("leaf"), 0u);
  EXPECT_EQ(tree(work_), "a.zip=z\n");
}

}  // namespace
}  // namespace plix_test
