#include "job/settle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "job/unit_fixture.h"
#include "registry/extractor.h"
#include "util/path.h"
#include "util/stderr_capture.h"

namespace plix {
namespace {

class SettleTest : public plix_unit::ScratchTest {
 protected:
  // What the settling left in dir: sorted names, a directory's with "/" and
  // its own names below it, a link's with its contents.
  static std::string tree(const std::string& dir) {
    std::vector<std::string> names;
    dir_ptr stream(opendir(dir.c_str()));
    while (const dirent* entry = readdir(stream.get())) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") {
        names.push_back(name);
      }
    }
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) {
      const std::string path = dir == "." ? name : dir + "/" + name;
      char target[64] = {};
      if (readlink(path.c_str(), target, sizeof target - 1) > 0) {
        text += path + " -> " + target + "\n";
      } else if (path_kind(false, path.c_str()) == KIND_DIRECTORY) {
        text += path + "/\n" + tree(path);
      } else {
        text += path + "\n";
      }
    }
    return text;
  }
};

TEST_F(SettleTest, TheResultTakesTheOutputDirectorysPlace) {
  using link = std::pair<const char*, const char*>;  // contents, path
  // clang-format off
  const struct {
    const char* label;
    std::vector<const char*> dirs, files;  // made in this order
    std::vector<link> links;
    const char* target;  // the output directory
    std::size_t prefix;  // where its name part starts
    bool subdirectory;   // the wrapper's marker
    bool ok;
    const char* out;
    const char* err;
    const char* left;  // what the scratch directory holds afterwards
  } rows[] = {
    { "one file", { "a" }, { "a/x" }, {}, "a", 0, false, true, "x\n", "",
      "x\n" },
    { "one directory", { "a", "a/d" }, { "a/d/f" }, {}, "a", 0, false, true,
      "d/\n", "", "d/\nd/f\n" },
    { "several", { "a", "a/d" }, { "a/x" }, {}, "a", 0, false, true, "a/\n",
      "", "a/\na/d/\na/x\n" },
    { "one, kept by the marker", { "a" }, { "a/x" }, {}, "a", 0, true, true,
      "a/\n", "", "a/\na/x\n" },
    { "empty", { "a" }, {}, {}, "a", 0, false, true, "",
      "plix: empty archive: a.zip\n", "" },
    // The output directory's own name is free once it is gone.
    { "one named like the directory", { "a" }, { "a/a" }, {}, "a", 0, false,
      true, "a\n", "", "a\n" },
    { "one directory named like it", { "a", "a/a" }, { "a/a/f" }, {}, "a", 0,
      false, true, "a/\n", "", "a/\na/f\n" },
    // A single link moves as itself, never what it points to.
    { "one dangling link", { "a" }, {}, { { "../nowhere", "a/l" } }, "a", 0,
      false, true, "l\n", "", "l -> ../nowhere\n" },
    { "one link to a directory", { "a", "d" }, {}, { { "../d", "a/l" } }, "a",
      0, false, true, "l\n", "", "d/\nl -> ../d\n" },
    // A taken name is never replaced: the next variant is used.
    { "file name taken", { "a" }, { "x", "a/x" }, {}, "a", 0, false, true,
      "1-x\n", "", "1-x\nx\n" },
    { "directory name taken", { "a", "d", "a/d" }, { "a/d/f" }, {}, "a", 0,
      false, true, "1-d/\n", "", "1-d/\n1-d/f\nd/\n" },
    { "file name taken by directories", { "a", "x", "1-x" }, { "a/x" }, {},
      "a", 0, false, true, "2-x\n", "", "1-x/\n2-x\nx/\n" },
    // Under -a the result moves up within the archive's directory.
    { "prefixed", { "p", "p/1-a" }, { "p/x", "p/1-a/x" }, {}, "p/1-a", 2,
      false, true, "p/1-x\n", "", "p/\np/1-x\np/x\n" },
    // Without a free name the directory is left for the caller to remove.
    { "every name taken", { "a" },
      { "a/x", "x", "1-x", "2-x", "3-x", "4-x", "5-x" }, {}, "a", 0, false,
      false, "", "plix: failed to rename (File exists): a/x\n",
      "1-x\n2-x\n3-x\n4-x\n5-x\na/\na/x\nx\n" },
    // A wrapper that put a link in its working directory's place would
    // have the settling move what lies elsewhere.
    { "output directory replaced by a link", { "e" }, { "e/x" },
      { { "e", "a" } }, "a", 0, false, false, "",
      "plix: failed to open directory (Too many levels of symbolic links): "
      "a\n",
      "a -> e\ne/\ne/x\n" },
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    for (const char* d : row.dirs) {
      make_dir(d);
    }
    for (const char* f : row.files) {
      make_file(f);
    }
    for (const link& l : row.links) {
      make_link(l.first, l.second);
    }
    extractor wrapper{};
    wrapper.subdirectory = row.subdirectory;
    char archive[] = "a.zip";
    std::string target = row.target;
    job j{};
    j.archive = archive;
    j.target = target.data();
    j.target_name = j.target + row.prefix;
    j.target_end = j.target + target.size();
    j.extractor = &wrapper;

    plix_unit::StderrCapture err;
    plix_unit::StdoutCapture out;
    bool lost = true;
    const bool ok = settle_output(j, true, lost);
    const std::string printed = out.finish();
    EXPECT_EQ(err.finish(), row.err);
    EXPECT_EQ(printed, row.out);
    EXPECT_EQ(ok, row.ok);
    EXPECT_FALSE(lost);
    EXPECT_EQ(tree("."), row.left);
    ASSERT_EQ(std::system("rm -rf ./*"), 0);
  }
}

}  // namespace
}  // namespace plix
