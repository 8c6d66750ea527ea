// Real archives made by the system's tools, extracted through wrappers that
// call the matching extraction tools: every byte must come back.
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace plix_test {
namespace {

class ExtractRealTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    src_ = root_ + "/src";
    make_dir(src_);
    std::string every_byte;
    for (int c = 0; c < 256; ++c) {
      every_byte += static_cast<char>(c);
    }
    make_dir(src_ + "/proj");
    make_dir(src_ + "/proj/sub");
    make_dir(src_ + "/proj/sub/deeper");
    write_file(src_ + "/proj/bytes.bin", every_byte + every_byte);
    write_file(src_ + "/proj/with space.txt", "a name with a space\n");
    write_file(src_ + "/proj/empty", "");
    write_file(src_ + "/proj/sub/deeper/note", "line 1\nline 2\n");
    write_file(src_ + "/top.txt", "beside proj\n");
    sys_wrapper("tar[.]gz|tgz", "exec tar -xzf \"$1\"\n");
    sys_wrapper("zip", "exec unzip -q \"$1\"\n");
  }

  static bool have(const char* tool) {
    return access((std::string("/usr/bin/") + tool).c_str(), X_OK) == 0;
  }

  // Makes the archive in work_ from the named members of src_.
  void make_archive(const std::string& archive,
                    const std::vector<std::string>& members) {
    std::vector<std::string> argv;
    if (archive.find(".zip") != std::string::npos) {
      argv = { "/usr/bin/zip", "-qr", work_ + "/" + archive };
    } else {
      argv = { "/usr/bin/tar", "-czf", work_ + "/" + archive };
    }
    argv.insert(argv.end(), members.begin(), members.end());
    const run_result r = run_program(argv, src_, env_);
    ASSERT_EQ(r.status, 0) << r.err;
  }

  std::string src_;
};

TEST_F(ExtractRealTest, TarGzAndZipComeBackByteForByte) {
  if (!have("tar") || !have("gzip")) {
    GTEST_SKIP() << "needs tar and gzip";
  }
  if (!have("zip") || !have("unzip")) {
    GTEST_SKIP() << "needs zip and unzip";
  }
  const std::string proj = tree(src_ + "/proj");
  const std::string both = tree(src_);  // proj and top.txt
  // clang-format off
  const struct {
    std::string archive;
    std::vector<std::string> members;
    std::string out;
    std::string tree;     // of the result, or a single file's contents
    std::string listing;  // of the working directory afterwards
  } rows[] = {
    // One top-level directory takes the output directory's place.
    { "proj.tar.gz", { "proj" }, "proj/", proj, "proj\nproj.tar.gz\n" },
    { "Proj.TGZ", { "proj" }, "proj/", proj, "Proj.TGZ\nproj\n" },
    { "proj.zip", { "proj" }, "proj/", proj, "proj\nproj.zip\n" },
    // Several entries stay in the output directory.
    { "both.tar.gz", { "proj", "top.txt" }, "both/", both,
      "both\nboth.tar.gz\n" },
    { "both.zip", { "proj", "top.txt" }, "both/", both, "both\nboth.zip\n" },
    // A single file lands beside the output directory.
    { "note.tar.gz", { "top.txt" }, "top.txt", "beside proj\n",
      "note.tar.gz\ntop.txt\n" },
    { "note.zip", { "top.txt" }, "top.txt", "beside proj\n",
      "note.zip\ntop.txt\n" },
  };
  // clang-format on
  env_["LC_ALL"] = "C";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.archive);
    remove_all(work_);
    make_dir(work_);
    make_archive(row.archive, row.members);
    const std::string archive_bytes = read_file(work_ + "/" + row.archive);
    const run_result r = plix({ row.archive });
    EXPECT_EQ(r.out, row.out + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    const std::string result = work_ + "/" + row.out;
    if (row.out.back() == '/') {
      EXPECT_EQ(tree(result), row.tree);
    } else {
      EXPECT_EQ(read_file(result), row.tree);
    }
    EXPECT_EQ(read_file(work_ + "/" + row.archive), archive_bytes);
    EXPECT_EQ(run_program({ "/bin/ls", "-A", work_ }, "/", env_).out,
              row.listing);
  }
}

}  // namespace
}  // namespace plix_test
