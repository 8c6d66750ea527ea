// An archive whose name no wrapper takes: the wrapper that declares the
// file's content in its types file is run, exactly as if -e had named the
// extension it declares.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace plix_test {
namespace {

// What libmagic calls application/pdf: no wrapper format, so that only the
// test's own declarations can claim it.
const std::string kPdf =
    "%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n";

// The library the program loads, looked for the same way.
bool libmagic_installed() {
  void* library = dlopen("libmagic.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    return false;
  }
  dlclose(library);
  return true;
}

#define SKIP_WITHOUT_LIBMAGIC() \
  if (!libmagic_installed())    \
  GTEST_SKIP() << "needs libmagic (Debian: libmagic1)"

class DetectTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    make_dir(root_ + "/dl");
  }

  // A recording wrapper that leaves two entries, with a types file.
  void declaring(const std::string& dir, const std::string& pattern,
                 const std::string& types) {
    wrapper(dir, pattern, recorder("touch x y\n"));
    write_file(dir + "/" + pattern + "/types", types);
  }

  // The archive under name beside the working directory, holding bytes;
  // the operand that names it.
  std::string archive(const std::string& name, const std::string& bytes) {
    write_file(root_ + "/dl/" + name, bytes);
    return "../dl/" + name;
  }

  // bytes compressed by gzip.
  std::string gzipped(const std::string& bytes) {
    write_file(root_ + "/plain", bytes);
    const run_result r =
        run_program({ "/bin/sh", "-c", "gzip -c plain >plain.gz" }, root_,
                    { { "PATH", "/usr/bin:/bin" } });
    EXPECT_EQ(r.status, 0) << r.err;
    return read_file(root_ + "/plain.gz");
  }

  // One run and everything it left: output, diagnostics, status, what the
  // wrapper recorded and the working directory's tree. The working
  // directory and the record are cleared afterwards.
  std::string run_and_clear(const std::vector<std::string>& args) {
    const run_result r = plix(args);
    const std::string seen = "out=" + r.out + "err=" + r.err +
                             "status=" + std::to_string(r.status) + "\n" +
                             recorded() + tree(work_);
    remove_all(work_);
    make_dir(work_);
    remove_all(rec_);
    return seen;
  }

  static std::string no_match(const std::string& operand) {
    return "out=err=plix: no matching extractor: " + operand + "\nstatus=1\n";
  }

  // The run without -e, which must leave what the run with -e extension
  // leaves; returns it.
  std::string expect_as_under_e(const std::string& operand,
                                const std::string& extension) {
    const std::string detected = run_and_clear({ operand });
    EXPECT_EQ(detected, run_and_clear({ "-e", extension, operand }));
    return detected;
  }

  // What a declaring wrapper records and leaves for the archive name
  // acting as .extension, with the output directory stem.
  static std::string seen(const std::string& name, const std::string& extension,
                          const std::string& stem) {
    return "out=" + stem + "/\nerr=status=0\nargc=1\narg=./" + stem + "." +
           extension + "\ncwd=" + stem + "\nName=" + stem +
           "\nVerbose=<unset>\nKeep=\nPOSIXLY_CORRECT=\nlink=" + stem + "." +
           extension + " -> ../../dl/" + name + "\n" + stem + "/\n" + stem +
           "/x=\n" + stem + "/y=\n";
  }
};

TEST_F(DetectTest, ActsAsTheDeclaredExtensionUnderAnyName) {
  SKIP_WITHOUT_LIBMAGIC();
  declaring(sys_, "pdf", "application/pdf pdf\n");
  const struct {
    std::string name;
    std::string stem;
  } rows[] = {
    { "report", "report" },
    { "report.bin", "report.bin" },
    { "Report.DAT", "Report.DAT" },
    { "report.xyz", "report.xyz" },
    // A name that already ends in the declared extension, in another case,
    // keeps it, lower-cased in the link as under -e.
    { "My.PDF", "My" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string operand = archive(row.name, kPdf);
    EXPECT_EQ(expect_as_under_e(operand, "pdf"),
              seen(row.name, "pdf", row.stem));
  }
}

// Every kind of line for a gzip stream holding a PDF: the line for both
// wins over the one for what is inside, which wins over the stream's own;
// within one kind, the wrapper nearer the head of the list.
TEST_F(DetectTest, TheStreamWithWhatItHoldsThenWhatItHoldsThenTheStream) {
  SKIP_WITHOUT_LIBMAGIC();
  const std::string bytes = gzipped(kPdf);
  const struct {
    std::vector<std::string> sys_types;   // for the wrappers a, b, c
    std::vector<std::string> user_types;  // for the user's wrapper u
    std::string extension;                // acted as; "" for none
  } rows[] = {
    { { "application/gzip gz-a\n", "application/pdf pdf-b\n",
        "application/gzip application/pdf both-c\n" },
      { "" },
      "both-c" },
    { { "application/gzip gz-a\n", "application/pdf pdf-b\n", "" },
      { "" },
      "pdf-b" },
    { { "application/gzip gz-a\n", "", "" }, { "" }, "gz-a" },
    // The types compare without regard to case.
    { { "", "", "Application/GZIP Application/PDF both-c\n" },
      { "" },
      "both-c" },
    // The user's declaration of the same kind wins; a better kind from the
    // system still beats it.
    { { "application/gzip gz-a\n", "", "" },
      { "application/gzip gz-u\n" },
      "gz-u" },
    { { "", "application/pdf pdf-b\n", "" },
      { "application/gzip gz-u\n" },
      "pdf-b" },
    // A line for a stream holding something else is not one for this.
    { { "application/gzip application/x-tar both-a\n", "", "" }, { "" }, "" },
  };
  for (const auto& row : rows) {
    remove_all(sys_);
    remove_all(home_ + "/.plix");
    make_dir(sys_);
    make_dir(home_ + "/.plix");
    const std::string sys_patterns[] = { "gz-a|pdf-a|both-a",
                                         "gz-b|pdf-b|both-b",
                                         "gz-c|pdf-c|both-c" };
    for (int i = 0; i < 3; ++i) {
      declaring(sys_, sys_patterns[i], row.sys_types[i]);
    }
    declaring(home_ + "/.plix", "gz-u|pdf-u|both-u", row.user_types[0]);
    const std::string operand = archive("download", bytes);
    SCOPED_TRACE(row.extension);
    if (row.extension.empty()) {
      EXPECT_EQ(run_and_clear({ operand }), no_match(operand));
    } else {
      EXPECT_EQ(expect_as_under_e(operand, row.extension),
                seen("download", row.extension, "download"));
    }
  }
}

// The job goes on as under -e: the first wrapper in list order that takes
// the declared extension runs it, so a user's wrapper for that extension
// overrides the system's, declared or not.
TEST_F(DetectTest, TheDeclaredExtensionIsTakenAsUnderE) {
  SKIP_WITHOUT_LIBMAGIC();
  declaring(sys_, "pdf", "application/pdf pdf\n");
  wrapper(home_ + "/.plix", "pdf", "echo user >\"$HOME/which\"\n: >x\n: >y\n");
  const std::string operand = archive("report", kPdf);
  const run_result r = plix({ operand });
  EXPECT_EQ(r.out, "report/\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(home_ + "/which"), "user\n");
  EXPECT_EQ(recorded(), "");
}

TEST_F(DetectTest, WhatNoWrapperDeclaresIsNoMatchAsBefore) {
  declaring(sys_, "pdf", "application/pdf pdf\n");
  // Lines that declare nothing: a comment, too many or too few fields, an
  // extension that would leave the output directory.
  declaring(sys_, "txt",
            "# text/plain txt\ntext/plain\ntext/plain a b c\n"
            "application/octet-stream ../up\n");
  const struct {
    std::string label;
    std::string bytes;
  } rows[] = {
    { "text", "just some words\nand more\n" },
    { "random bytes", noise(4096) },
    { "empty", "" },
  };
  for (const auto& row : rows) {
    for (const std::string name : { "data", "data.bin", "data.dat", "x.xyz" }) {
      SCOPED_TRACE(row.label + " as " + name);
      const std::string operand = archive(name, row.bytes);
      EXPECT_EQ(run_and_clear({ operand }), no_match(operand));
    }
  }
}

// Under -e, and for a name a wrapper takes, the content is never asked.
TEST_F(DetectTest, NameAndEDecideWithoutTheContent) {
  declaring(sys_, "pdf", "application/pdf pdf\n");
  declaring(sys_, "zip", "");
  const std::string pdf = archive("report", kPdf);
  EXPECT_EQ(run_and_clear({ "-e", "doc", pdf }), no_match(pdf));
  EXPECT_EQ(run_and_clear({ archive("report.zip", kPdf) }),
            seen("report.zip", "zip", "report"));
}

TEST_F(DetectTest, WithoutLibmagicNoMatchAsBefore) {
  declaring(sys_, "pdf", "application/pdf pdf\n");
  binary_ = PLIX_E2E_NOMAGIC_BINARY;
  const std::string operand = archive("report", kPdf);
  EXPECT_EQ(run_and_clear({ operand }), no_match(operand));
}

// libmagic is loaded only for a name no wrapper takes: the wrapper copies
// what its parent, plix, has mapped.
TEST_F(DetectTest, LibmagicIsMappedOnlyWhenTheContentIsAsked) {
  SKIP_WITHOUT_LIBMAGIC();
  const std::string maps = root_ + "/maps";
  for (const std::string pattern : { "tar[.]gz", "pdf" }) {
    wrapper(sys_, pattern,
            "cat /proc/$PPID/maps >'" + maps + "'\n: >x\n: >y\n");
  }
  write_file(sys_ + "/pdf/types", "application/pdf pdf\n");
  const struct {
    std::string name;
    bool mapped;
  } rows[] = {
    { "a.tar.gz", false },
    { "report", true },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const run_result r = plix({ archive(row.name, kPdf) });
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string mapped = read_file(maps);
    ASSERT_NE(mapped.find(" /"), std::string::npos) << mapped;
    EXPECT_EQ(mapped.find("libmagic") != std::string::npos, row.mapped)
        << mapped;
  }
}

}  // namespace
}  // namespace plix_test
