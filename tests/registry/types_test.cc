#include "registry/types.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "job/unit_fixture.h"
#include "registry/extractor.h"
#include "util/stderr_capture.h"

namespace plix {
namespace {

using TypesTest = plix_unit::ScratchTest;

void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The file's layout in a types file: blanks of every kind, a last line
// without its newline, comments; and whatever else may stand where the
// file should be, which must neither block nor stop the search.
TEST_F(TypesTest, LinesAndWhatStandsInPlaceOfTheFile) {
  const std::string here = dir_;
  const struct {
    const char* label;
    std::string types;  // user/a/types; or "<dir>", "<fifo>", "<dangling>"
    const char* outer;
    const char* inner;
    const char* expect;  // the extension from a, or b's "b" as the fallback
    std::string err;
  } rows[] = {
    { "tabs and CRLF", "# x\r\n\r\n\tapplication/x-a \t ext-a\r\n",
      "application/x-a", "application/x-a", "ext-a", "" },
    { "no final newline", "text/plain t\napplication/x-a ext-a",
      "application/x-a", "application/x-a", "ext-a", "" },
    { "a comment is no line", "#application/x-a ext-a\n", "application/x-a",
      "application/x-a", "b", "" },
    { "too many fields", "application/x-a x y ext-a\n", "application/x-a",
      "application/x-a", "b", "" },
    { "a slash in the extension", "application/x-a a/b\n", "application/x-a",
      "application/x-a", "b", "" },
    { "three fields only for a stream",
      "application/x-a application/x-a ext-a\n", "application/x-a",
      "application/x-a", "b", "" },
    { "a directory", "<dir>", "application/x-a", "application/x-a", "b",
      "plix: not a regular file: " + here + "/user/a/types\n" },
    { "a FIFO", "<fifo>", "application/x-a", "application/x-a", "b",
      "plix: not a regular file: " + here + "/user/a/types\n" },
    { "a dangling link", "<dangling>", "application/x-a", "application/x-a",
      "b", "" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    ASSERT_EQ(std::system("rm -rf sys user"), 0);
    make_dir("sys");
    make_dir("user");
    make_wrapper("sys", "b");
    write("sys/b/types", "application/x-a b\n");
    make_wrapper("user", "a");
    const std::string types = "user/a/types";
    if (row.types == "<dir>") {
      make_dir(types);
    } else if (row.types == "<fifo>") {
      ASSERT_EQ(mkfifo(types.c_str(), 0644), 0);
    } else if (row.types == "<dangling>") {
      make_link("nowhere", types);
    } else {
      write(types, row.types);
    }
    load_extractors("sys");
    load_extractors("user");
    plix_unit::StderrCapture capture;
    const owned_str ext = declared_extension_for(row.outer, row.inner);
    EXPECT_EQ(capture.finish(), row.err);
    ASSERT_NE(ext, nullptr);
    EXPECT_STREQ(ext.get(), row.expect);
    reset_globals();
  }
}

// A wrapper entry that is a file has no types file and says nothing.
TEST_F(TypesTest, AnEntryThatIsAFileDeclaresNothing) {
  make_dir("w");
  make_file("w/zip");
  {
    // Its markers are reported when it is loaded.
    plix_unit::StderrCapture load;
    load_extractors("w");
  }
  plix_unit::StderrCapture capture;
  EXPECT_EQ(declared_extension_for("application/zip", "application/zip"),
            nullptr);
  EXPECT_EQ(capture.finish(), "");
}

}  // namespace
}  // namespace plix
