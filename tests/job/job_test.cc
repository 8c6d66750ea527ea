/*
 * Checks how a job's names are built. The first table runs operands through name_job under
 * different extension settings and compares the resulting link name and its end pointer. The
 * second test writes the numbered variants of a stem one after another into a shared buffer, as
 * callers do when a name is taken.
 */
#include "job/job.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "job/unit_fixture.h"
#include "util/settings.h"

namespace plix {
namespace {

// An extension is added unless the name already ends in a dot and that extension, in either case,
// with something before the dot: ..zip stays, .zip becomes .zip.zip.
TEST(EffectiveName, Table) {
  const struct {
    const char* operand;
    const char* extension;  // -e, or null
    const char* expect;
  } rows[] = {
    { "a.zip", nullptr, "a.zip" },
    { "dir/Data.TAR.GZ", nullptr, "Data.TAR.GZ" },
    { "a.zip", "", "a.zip" },
    { "data", "", "data" },
    { "data.bin", "zip", "data.bin.zip" },
    { "dir/data.bin", "zip", "data.bin.zip" },
    { "a.ZIP", "zip", "a.ZIP" },
    { "a.zip", "ZIP", "a.zip" },
    { ".zip", "zip", ".zip.zip" },
    { "..zip", "zip", "..zip" },
    { "zip", "zip", "zip.zip" },
    { "azip", "zip", "azip.zip" },
    { "x.zip", "ip", "x.zip.ip" },
    { "a.tar.gz", "gz", "a.tar.gz" },
    { "a.tar.gz", "TAR.GZ", "a.tar.gz" },
    { "a.tar.gz", "x.tar.gz", "a.tar.gz.x.tar.gz" },
    { "/abs/a.", "", "a." },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.operand) + " -e " +
                 (row.extension ? row.extension : "(none)"));
    opt_extension = row.extension;
    std::string archive = row.operand;
    job j{};
    plix_unit::name_job(j, archive);
    EXPECT_STREQ(j.files.link_name, row.expect);
    EXPECT_EQ(j.files.link_end, j.files.link_name + std::strlen(row.expect));
    release_job(j);
  }
  // A plain TEST has no fixture to reset this global for later tests.
  opt_extension = nullptr;
}

TEST(NameVariant, WritesEachVariantInOneBuffer) {
  // Every caller writes 0, 1, 2, ... into one buffer sized length + 3.
  const char* name = "stem.zip";
  const std::size_t length = 4;
  // Room for 4 stem characters, 2 for a prefix such as "1-" and the null byte: 7.
  char buffer[length + 3];
  const char* expect[] = { "stem",   "1-stem", "2-stem",
                           "3-stem", "4-stem", "5-stem" };
  for (int i = 0; i <= NAME_VARIANTS; ++i) {
    SCOPED_TRACE(i);
    const char* end = name_variant(i, buffer, name, length);
    EXPECT_STREQ(buffer, expect[i]);
    EXPECT_EQ(end, buffer + length + (i == 0 ? 0 : 2));
  }
}

}  // namespace
}  // namespace plix
