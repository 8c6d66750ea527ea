#include "util/path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "util/stderr_capture.h"

namespace plix {
namespace {

TEST(SplitPath, Table) {
  struct row {
    const char* path;
    std::ptrdiff_t name;  // offset of the name part
  } rows[] = {
    { "", 0 },     { "a.zip", 0 }, { "dir/a.zip", 4 }, { "/a", 1 },
    { "a/b/", 4 }, { "/", 1 },     { "x//y", 3 },
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.path);
    std::string copy = r.path;
    const path_parts parts = split_path(copy.data());
    EXPECT_EQ(parts.start, copy.data());
    EXPECT_EQ(parts.name - parts.start, r.name);
    EXPECT_EQ(parts.end, copy.data() + copy.size());
  }
}

using plix_unit::StderrCapture;

class PathKindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/plix-path-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    ASSERT_EQ(mkdir((dir_ + "/d").c_str(), 0755), 0);
    std::FILE* f = std::fopen((dir_ + "/f").c_str(), "w");
    std::fclose(f);
    ASSERT_EQ(symlink("d", (dir_ + "/to-dir").c_str()), 0);
    ASSERT_EQ(symlink("none", (dir_ + "/dangling").c_str()), 0);
  }
  void TearDown() override {
    std::string command = "rm -rf " + dir_;
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string dir_;
};

TEST_F(PathKindTest, Table) {
  struct row {
    const char* name;
    int follow_kind;
    int nofollow_kind;
  } rows[] = {
    { "d", KIND_DIRECTORY, KIND_DIRECTORY },
    { "f", KIND_OTHER, KIND_OTHER },
    { "missing", KIND_MISSING, KIND_MISSING },
    { "to-dir", KIND_DIRECTORY, KIND_OTHER },
    { "dangling", KIND_MISSING, KIND_OTHER },
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string path = dir_ + "/" + r.name;
    StderrCapture capture;
    const int follow = path_kind(true, path.c_str());
    const int nofollow = path_kind(false, path.c_str());
    EXPECT_EQ(capture.finish(), "");
    EXPECT_EQ(follow, r.follow_kind);
    EXPECT_EQ(nofollow, r.nofollow_kind);
  }
}

TEST_F(PathKindTest, FileUsedAsDirectoryIsReported) {
  const std::string path = dir_ + "/f/x";
  StderrCapture capture;
  EXPECT_EQ(path_kind(true, path.c_str()), KIND_ERROR);
  EXPECT_EQ(
      capture.finish(),
      "plix: failed to get information (Not a directory): " + path + "\n");
}

TEST_F(PathKindTest, OpendirReportsOnce) {
  const std::string path = dir_ + "/missing";
  StderrCapture capture;
  EXPECT_EQ(opendir_reporting(path.c_str()), nullptr);
  EXPECT_EQ(capture.finish(),
            "plix: failed to open directory (No such file or directory): " +
                path + "\n");
}

}  // namespace
}  // namespace plix
