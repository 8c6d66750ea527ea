#pragma once

// What the registry and job unit tests share: a scratch directory that is
// also the working directory while a test runs, a capture of standard error,
// and a clean slate of wrappers and settings before every test.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <regex.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "job/job.h"
#include "registry/extractor.h"
#include "util/path.h"
#include "util/settings.h"
#include "util/stderr_capture.h"

namespace plix_unit {

// Fills the job as extract_archive does before choosing a wrapper: the
// operand split at its last "/", the effective name built under the
// current -e setting. archive must outlive the job.
inline void name_job(plix::job& j, std::string& archive) {
  j.archive = archive.data();
  const plix::path_parts parts = plix::split_path(j.archive);
  j.archive_name = parts.name;
  j.archive_end = parts.end;
  plix::build_effective_name(j, plix::opt_extension);
}

class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/plix-unit-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    old_cwd_ = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(name), 0);
    reset_globals();
  }
  void TearDown() override {
    reset_globals();
    ASSERT_EQ(chdir(old_cwd_), 0);
    std::free(old_cwd_);
    const std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // The wrapper list is never freed by the program; here it must be, or the
  // leak checker would see every test's wrappers.
  static void reset_globals() {
    while (plix::extractors != nullptr) {
      plix::extractor* next = plix::extractors->next;
      if (plix::extractors->literals == nullptr) {
        regfree(&plix::extractors->regex);
      }
      std::free(plix::extractors->literals);
      std::free(plix::extractors->path);
      std::free(plix::extractors);
      plix::extractors = next;
    }
    plix::opt_absolute = false;
    plix::opt_cleanup = false;
    plix::opt_extension = nullptr;
    plix::opt_unlink = false;
    plix::opt_verbose = false;
  }

  // Paths relative to the scratch directory.
  static void make_dir(const std::string& path) {
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
  }
  static void make_file(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << path;
    close(fd);
  }
  static void make_link(const std::string& contents, const std::string& path) {
    ASSERT_EQ(symlink(contents.c_str(), path.c_str()), 0) << path;
  }

  // A wrapper entry dir/pattern with the given marker files.
  static void make_wrapper(const std::string& dir, const std::string& pattern,
                           const std::vector<std::string>& markers = {}) {
    make_dir(dir + "/" + pattern);
    for (const std::string& m : markers) {
      make_file(dir + "/" + pattern + "/" + m);
    }
  }

  std::string dir_;
  char* old_cwd_ = nullptr;
};

}  // namespace plix_unit
