/*
 * Checks that staging fills the output directory with symbolic links to an archive and its
 * auxiliary files, and that unstaging removes just those links. The fixture's prepare brings a job
 * to the point before staging; the tests then call stage_files and, in some cases, unstage_files
 * on it. Both work on one linked list of records, which the tests walk to compare names, inodes
 * and link contents with the disk. Some tests alter a record or its link in between to see what
 * unstaging does with a mismatch.
 */
#include "job/stage.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "job/job.h"
#include "job/unit_fixture.h"
#include "registry/extractor.h"
#include "util/alloc.h"
#include "util/strbuild.h"

namespace plix {
namespace {

class StageTest : public plix_unit::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    make_dir("w");
    // One pattern covers both a.zip and volumes such as a.z01, so the volumes count as auxiliary
    // files of the archive.
    make_wrapper("w", "zip|z[0-9]+");
    load_extractors("w");
  }
  void TearDown() override {
    // The target is allocated by prepare and freed here, apart from release_job; it is null if
    // prepare never ran. The base TearDown comes last, since it frees the wrappers that
    // j_.extractor points into.
    std::free(j_.target);
    release_job(j_);
    ScratchTest::TearDown();
  }

  // The job as extract_archive has it just before staging: named, wrapper
  // chosen, output directory made.
  void prepare(const char* operand) {
    // The job keeps a pointer into this string, so it is a member and not a local.
    archive_ = operand;
    plix_unit::name_job(j_, archive_);
    find_extractor(j_, plix::opt_extension);
    ASSERT_NE(j_.extractor, nullptr);
    // The extension is lowered in place, dot included: for a.ZIP the stem length is 1 and the text
    // from index 1 becomes .zip.
    char* extension = j_.files.link_name + j_.stem_length;
    copy_mapped(::tolower, extension, extension);
    j_.target = must_alloc_chars(j_.stem_length + 3);
    j_.target_name = j_.target;
    j_.target_end =
        name_variant(0, j_.target, j_.files.link_name, j_.stem_length);
    make_dir(j_.target);
  }

  // Link names in list order.
  std::vector<std::string> list() const {
    std::vector<std::string> names;
    // The first record is part of the job itself, so the list has at least one entry, the
    // archive's.
    for (const staged_file* f = &j_.files; f != nullptr; f = f->next) {
      names.push_back(f->link_name);
    }
    return names;
  }

  // Names of "." as readdir gives them that pass the filter.
  static std::vector<std::string> listing(bool (*keep)(const char*)) {
    std::vector<std::string> names;
    DIR* dir = opendir(".");
    while (const dirent* entry = readdir(dir)) {
      if (keep(entry->d_name)) {
        names.push_back(entry->d_name);
      }
    }
    closedir(dir);
    return names;
  }

  std::string archive_;
  job j_{};
};

// The dot in the prefix also keeps out the output directory a.
bool is_volume(const char* name) {
  return std::strncmp(name, "a.", 2) == 0 && std::strcmp(name, "a.zip") != 0;
}

TEST_F(StageTest, ArchiveFirstThenAuxiliaryFilesInReverseListingOrder) {
  make_file("a.zip");
  for (const char* v : { "a.z01", "a.z02", "a.z03", "a.z04", "a.z05" }) {
    make_file(v);
  }
  prepare("a.zip");
  plix_unit::StderrCapture capture;
  ASSERT_TRUE(stage_files(j_));
  EXPECT_EQ(capture.finish(), "");

  // Staging adds entries only below a, so "." still lists in the order that stage_files saw. If
  // that is z02, z01, z03, the list must be a.zip, z03, z01, z02.
  std::vector<std::string> expect = listing(is_volume);
  expect.insert(expect.begin(), "a.zip");
  std::reverse(expect.begin() + 1, expect.end());
  EXPECT_EQ(list(), expect);

  // Each record knows its own link, as made.
  for (const staged_file* f = &j_.files; f != nullptr; f = f->next) {
    SCOPED_TRACE(f->link);
    struct stat st;
    ASSERT_EQ(lstat(f->link, &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(f->inode, st.st_ino);
    EXPECT_EQ(f->ctime, st.st_ctim.tv_sec);
    EXPECT_EQ(std::string(f->link), "a/" + std::string(f->link_name));
    // The source is what the link contains, and it is resolved from inside a, hence the "../".
    EXPECT_EQ(std::string(f->source), "../" + std::string(f->source_name));
  }

  // Unstaging takes the links and leaves the files they name.
  ASSERT_TRUE(unstage_files(j_));
  for (const staged_file* f = &j_.files; f != nullptr; f = f->next) {
    struct stat st;
    EXPECT_NE(lstat(f->link, &st), 0) << f->link;
    ASSERT_EQ(lstat(f->source_name, &st), 0) << f->source_name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << f->source_name;
  }
  // rmdir succeeds only on an empty directory, so no link or other entry can be left.
  EXPECT_EQ(rmdir("a"), 0);
}

TEST_F(StageTest, FailedLinkStopsStagingBeforeTheRest) {
  make_file("a.zip");
  // The extension is lowered for link names, so a.z01 and a.Z01 both want the link a/a.z01 and the
  // later one fails, whichever the listing gives first.
  for (const char* v : { "a.z01", "a.Z01", "a.z02", "a.z03", "a.z04" }) {
    make_file(v);
  }
  prepare("a.zip");
  plix_unit::StderrCapture capture;
  EXPECT_FALSE(stage_files(j_));
  EXPECT_EQ(capture.finish(),
            "plix: failed to create symbolic link (File exists): a/a.z01\n");

  // Up to the second "a.z01" in list order every link exists; behind it
  // none was tried.
  bool failed = false;
  bool seen = false;
  for (const staged_file* f = &j_.files; f != nullptr; f = f->next) {
    SCOPED_TRACE(f->link);
    // This must be worked out before seen is updated, or the first a.z01 would count as the
    // second.
    const bool second = seen && std::strcmp(f->link_name, "a.z01") == 0;
    seen = seen || std::strcmp(f->link_name, "a.z01") == 0;
    struct stat st;
    const bool linked = lstat(f->link, &st) == 0;
    if (second) {
      failed = true;
      continue;  // the name exists: the first a.z01 holds it
    }
    EXPECT_EQ(linked, !failed);
  }
  // Without this the loop would also pass if no second a.z01 were in the list.
  EXPECT_TRUE(failed);
}

TEST_F(StageTest, UnstagingGoesOnAfterAReportedRecord) {
  make_file("a.zip");
  make_file("a.z01");
  make_file("a.z02");
  prepare("a.zip");
  ASSERT_TRUE(stage_files(j_));
  // The middle record's link can no longer be examined.
  staged_file* middle = j_.files.next;
  // The real path is kept before it is freed, to show below that this link stays behind while its
  // neighbours go. The new path runs through a regular file, so lstat fails with "Not a
  // directory".
  const std::string lost = middle->link;
  std::free(middle->link);
  middle->link = must_alloc_chars(sizeof "a.zip/x");
  copy_end(middle->link, "a.zip/x");

  plix_unit::StderrCapture capture;
  EXPECT_FALSE(unstage_files(j_));
  EXPECT_EQ(capture.finish(),
            "plix: failed to get information (Not a directory): a.zip/x\n");
  struct stat st;
  EXPECT_NE(lstat(j_.files.link, &st), 0);
  EXPECT_NE(lstat(middle->next->link, &st), 0);
  EXPECT_EQ(lstat(lost.c_str(), &st), 0);
}

// A link re-made under the same inode number within the same second is
// told apart by its contents alone.
TEST_F(StageTest, UnstagingComparesTheContentsOfAReusedInode) {
  make_file("a.zip");
  prepare("a.zip");
  ASSERT_TRUE(stage_files(j_));
  const struct {
    const char* contents;
    bool removed;
  } rows[] = {
    { "../a.zip", true },  { "../a.zipX", false }, { "../a.zi", false },
    { "../a.zap", false }, { "", false },
  };
  // The contents tried are equal, longer, shorter and of equal length but different; the last row
  // is a regular file. A mismatch leaves the entry alone and is no failure, so unstaging returns
  // true without a message.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.contents);
    // The result is ignored because the row before may have had its link removed already.
    unlink(j_.files.link);
    if (row.contents[0] == '\0') {
      make_file(j_.files.link);  // not a link at all
    } else {
      make_link(row.contents, j_.files.link);
    }
    struct stat st;
    ASSERT_EQ(lstat(j_.files.link, &st), 0);
    // With the new inode and time copied into the record, only the contents can tell the link
    // apart.
    j_.files.inode = st.st_ino;
    j_.files.ctime = st.st_ctim.tv_sec;
    plix_unit::StderrCapture capture;
    EXPECT_TRUE(unstage_files(j_));
    EXPECT_EQ(capture.finish(), "");
    EXPECT_EQ(lstat(j_.files.link, &st) != 0, row.removed);
  }
}

TEST_F(StageTest, UnreadableDirectoryFailsBeforeAnyLink) {
  // An operand whose directory vanished after the probe.
  prepare("gone/a.zip");
  plix_unit::StderrCapture capture;
  EXPECT_FALSE(stage_files(j_));
  EXPECT_EQ(capture.finish(),
            "plix: failed to open directory (No such file or directory): "
            "gone/\n");
  struct stat st;
  EXPECT_NE(lstat("a/a.zip", &st), 0);
}

}  // namespace
}  // namespace plix
