/*
 * Pins down the contract of the copy helpers that build strings in a caller's buffer. Each writes
 * a terminating zero and returns a pointer to it, so the next call can continue there and
 * overwrite it. The tests check both the text and that pointer, along with cutting, mapping and
 * number formatting.
 */
#include "util/strbuild.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace plix {
namespace {

TEST(CopyEnd, ChainsAndReturnsTheZero) {
  char buffer[16];
  char* end = copy_end(copy_end(buffer, "abc"), "de");
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(end, buffer + 5);
  // Copying an empty string still writes its zero, which cuts the earlier "abcde" to nothing.
  EXPECT_EQ(copy_end(buffer, ""), buffer);
  EXPECT_EQ(buffer[0], '\0');
}

TEST(CopyMax, Table) {
  struct row {
    std::size_t n;
    const char* src;
    const char* expect;
  } rows[] = {
    { 0, "abc", "" },    { 2, "abc", "ab" }, { 3, "abc", "abc" },
    { 9, "abc", "abc" }, { 1, "", "" },
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.src) + "/" + std::to_string(r.n));
    char buffer[16];
    // The filler makes a stray write visible: for n = 2 and "abc", the zero lands at index 2 and
    // index 3 must still be 'x'.
    std::memset(buffer, 'x', sizeof buffer);
    char* end = copy_max(r.n, buffer, r.src);
    EXPECT_STREQ(buffer, r.expect);
    EXPECT_EQ(end, buffer + std::strlen(r.expect));
    // Nothing beyond the zero is touched: at most n + 1 bytes are written.
    EXPECT_EQ(buffer[std::strlen(r.expect) + 1], 'x');
  }
}

TEST(CopyMapped, LowerCasesInPlaceFromAnOffset) {
  char name[] = "Data.TAR.Gz";
  // Source and destination are the same address, so each byte must be read before it is
  // overwritten.
  char* end = copy_mapped(::tolower, name + 4, name + 4);
  EXPECT_STREQ(name, "Data.tar.gz");
  EXPECT_EQ(end, name + std::strlen(name));
}

TEST(CopyMapped, OnlyAsciiLettersChangeAndAZeroEndsTheCopy) {
  char buffer[8];
  copy_mapped(::tolower, buffer, "\xC4Z9-");
  EXPECT_STREQ(buffer, "\xC4z9-");
  auto stop_at_x = [](int c) { return c == 'x' ? 0 : c; };
  char* end = copy_mapped(stop_at_x, buffer, "abxcd");
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(end, buffer + 2);
}

TEST(CopyDecimal, Table) {
  const struct {
    unsigned long long value;
    const char* expect;
  } rows[] = {
    { 0, "0" },
    { 7, "7" },
    { 10, "10" },
    { 4294967296ULL, "4294967296" },
    { 18446744073709551615ULL, "18446744073709551615" },
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.expect);
    // The largest value has 20 digits; with "n=" and the zero that takes 23 bytes.
    char buffer[24];
    char* end = copy_decimal(copy_end(buffer, "n="), r.value);
    EXPECT_EQ(std::string(buffer), std::string("n=") + r.expect);
    EXPECT_EQ(end, buffer + 2 + std::strlen(r.expect));
  }
}

}  // namespace
}  // namespace plix
