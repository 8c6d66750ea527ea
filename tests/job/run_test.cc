#include "job/run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "job/job.h"
#include "job/unit_fixture.h"
#include "util/alloc.h"
#include "util/child.h"
#include "util/strbuild.h"

namespace plix {
namespace {

using RunTest = plix_unit::ScratchTest;

// The output directory can vanish or be replaced between its creation and
// the child's entering it; the child says so and the parent reports the
// archive.
TEST_F(RunTest, OutputDirectoryThatCannotBeEntered) {
  make_dir("w");
  make_wrapper("w", "zip");
  load_extractors("w");
  make_file("file");
  const struct {
    const char* target;
    const char* error;
  } rows[] = {
    { "gone", "No such file or directory" },
    { "file", "Not a directory" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    job j{};
    char archive[] = "a.zip";
    j.archive = archive;
    j.extractor = extractors;
    j.stem_length = 1;
    j.target = must_alloc_chars(std::strlen(row.target) + 1);
    j.target_end = copy_end(j.target, row.target);
    j.target_name = j.target;
    j.files.link = must_alloc_chars(std::strlen(row.target) + 7);
    j.files.link_name = copy_end(copy_end(j.files.link, row.target), "/");
    j.files.link_end = copy_end(j.files.link_name, "a.zip");
    j.files.source = must_alloc_chars(1);
    j.files.source[0] = '\0';

    plix_unit::StderrCapture capture;
    EXPECT_FALSE(
        run_child(run_extractor, &j, "could not extract archive", archive));
    EXPECT_EQ(capture.finish(),
              std::string("plix: failed to change working directory (") +
                  row.error + "): " + row.target +
                  "\nplix: could not extract archive: a.zip\n");
    // The parent's copy of the link path is untouched.
    EXPECT_EQ(std::string(j.files.link), std::string(row.target) + "/a.zip");
    std::free(j.target);
    release_job(j);
  }
}

}  // namespace
}  // namespace plix
