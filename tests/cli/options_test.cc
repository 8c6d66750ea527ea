/*
 * Runs parse_options on argument vectors built in memory and checks both of its results: the
 * returned pointer, which marks the first operand or is null for a usage error, and the settings
 * left in the global variables. Those variables outlive a call, so each parse starts from a reset.
 * A table covers the command lines, and separate tests cover what its rows cannot express: a
 * vector without a program name, the identity of the extension pointer, and another option table.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/settings.h"

namespace plix {
namespace {

void reset_settings() {
  opt_absolute = opt_cleanup = opt_unlink = opt_verbose = false;
  opt_extension = nullptr;
}

struct parsed {
  int operand;  // index of the first operand, -1 for a usage error
  // The letters of the options that are on, once each and in the order a, c, u, v: "-a -a -va"
  // gives "av".
  std::string flags;
  const char* extension;
};

// The vector points into the strings of words, and so may the returned extension, so words is
// taken by reference and must outlive the result.
parsed parse(std::vector<std::string>& words) {
  reset_settings();
  std::vector<char*> argv;
  for (std::string& w : words) {
    argv.push_back(w.data());
  }
  argv.push_back(nullptr);
  char** result = parse_options(argv.data(), option_table);
  std::string flags;
  if (opt_absolute)
    flags += 'a';
  if (opt_cleanup)
    flags += 'c';
  if (opt_unlink)
    flags += 'u';
  if (opt_verbose)
    flags += 'v';
  // The index counts the program name: "plix a.zip" gives 1. Without an operand it is that of the
  // closing null, so "plix" alone gives 1 as well and "plix -e zip" gives 3.
  return { result == nullptr ? -1 : static_cast<int>(result - argv.data()),
           flags, opt_extension };
}

TEST(ParseOptions, Table) {
  struct row {
    std::vector<std::string> words;
    int operand;
    const char* flags;
    const char* extension;
  } rows[] = {
    { { "plix" }, 1, "", nullptr },
    { { "plix", "a.zip" }, 1, "", nullptr },
    { { "plix", "-a", "a.zip" }, 2, "a", nullptr },
    { { "plix", "-acuv", "a.zip" }, 2, "acuv", nullptr },
    { { "plix", "-a", "-a", "-va", "x" }, 4, "av", nullptr },
    { { "plix", "-", "-v" }, 1, "", nullptr },
    { { "plix", "--", "-v" }, 2, "", nullptr },
    { { "plix", "-v", "--" }, 3, "v", nullptr },
    { { "plix", "a.zip", "-v" }, 1, "", nullptr },
    { { "plix", "-e", "zip", "a" }, 3, "", "zip" },
    { { "plix", "-e", "-v", "a" }, 3, "", "-v" },
    { { "plix", "-e", "--", "-u", "a" }, 4, "u", "--" },
    { { "plix", "-e", "", "a" }, 3, "", "" },
    { { "plix", "-e", "zip" }, 3, "", "zip" },
    { { "plix", "-e" }, -1, "", nullptr },
    { { "plix", "-ezip", "a" }, -1, "", nullptr },
    { { "plix", "-ae", "zip", "a" }, -1, "a", nullptr },
    { { "plix", "-ea", "zip", "a" }, -1, "", nullptr },
    { { "plix", "-e", "zip", "-e", "zip", "a" }, -1, "", "zip" },
    { { "plix", "-A", "a" }, -1, "", nullptr },
    { { "plix", "-x", "a" }, -1, "", nullptr },
    { { "plix", "--verbose", "a" }, -1, "", nullptr },
    { { "plix", "-v-", "a" }, -1, "v", nullptr },
  };
  for (row& r : rows) {
    std::string name;
    for (const std::string& w : r.words) {
      name += "[" + w + "]";
    }
    SCOPED_TRACE(name);
    const parsed p = parse(r.words);
    EXPECT_EQ(p.operand, r.operand);
    // After a usage error only the operand is compared. The flags and extension in those rows,
    // such as the "a" of "-ae", are not checked.
    if (r.operand >= 0) {
      EXPECT_EQ(p.flags, r.flags);
      if (r.extension == nullptr) {
        EXPECT_EQ(p.extension, nullptr);
      } else {
        // The assertion ends the test here, since EXPECT_STREQ would report a null pointer less
        // clearly than this line does.
        ASSERT_NE(p.extension, nullptr);
        EXPECT_STREQ(p.extension, r.extension);
      }
    }
  }
}

TEST(ParseOptions, EmptyVectorHasNoOperand) {
  reset_settings();
  char* argv[] = { nullptr };
  // With no program name to step over, the result is the start of the vector, not the element
  // after it.
  EXPECT_EQ(parse_options(argv, option_table), argv);
}

TEST(ParseOptions, ExtensionIsTheVectorElementItself) {
  reset_settings();
  char w0[] = "plix", w1[] = "-e", w2[] = "tar.gz", w3[] = "x";
  char* argv[] = { w0, w1, w2, w3, nullptr };
  EXPECT_EQ(parse_options(argv, option_table), argv + 3);
  // Compares addresses, not text: the setting must point at w2 itself, so a copy of "tar.gz" would
  // fail.
  EXPECT_EQ(opt_extension, w2);
}

TEST(ParseOptions, LooksForRepeatedLettersInTheTablePassed) {
  // With a second row for a letter, a repeated -e falls through to it.
  reset_settings();
  const char* second = nullptr;
  const option table[] = {
    { 'e', 1, &opt_extension },
    { 'e', 1, &second },
    { '\0', 0, nullptr },
  };
  char w0[] = "p", w1[] = "-e", w2[] = "one", w3[] = "-e", w4[] = "two",
       w5[] = "x";
  char* argv[] = { w0, w1, w2, w3, w4, w5, nullptr };
  // The first -e stores "one" through the first row and the second stores "two" through the other,
  // which leaves "x" at index 5. With option_table the same repetition is a usage error.
  EXPECT_EQ(parse_options(argv, table), argv + 5);
  EXPECT_STREQ(opt_extension, "one");
  EXPECT_STREQ(second, "two");
}

}  // namespace
}  // namespace plix
