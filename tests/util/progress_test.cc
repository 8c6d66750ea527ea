/*
 * Checks the text progress_line builds for a download-style status line: name, share, amounts,
 * rate and time left. One table drives the single test, and each row gives the inputs and the
 * exact text wanted. The rows cover unit changes, missing or excess input, replaced control
 * characters and widths that force the line to shrink or vanish.
 */
#include "util/progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace plix {
namespace {

constexpr std::uint64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;

// Every figure is rounded down, so none claims more than has happened;
// the share reaches 100% only when everything was read.
TEST(ProgressLine, Table) {
  // In the "large" row 1290 MiB in 7.1666 s is 180 MiB/s, and the remaining 1577 MiB need 8.76 s,
  // shown as 9: unlike the other figures, the time left goes up.
  const struct {
    const char* label;
    std::size_t width;
    const char* name;
    std::uint64_t done, total;
    double seconds;
    const char* expect;
  } rows[] = {
    { "large", 79, "big.tar.gz", 1290 * kMiB, 2867 * kMiB, 7.1666,
      "plix: big.tar.gz  44%  1.2 of 2.7 GiB  180 MiB/s  9 s left" },
    { "nothing read yet", 79, "a.zip", 0, 8000, 1,
      "plix: a.zip  0%  0.0 of 7.8 KiB" },
    { "all read", 79, "a.zip", 8000, 8000, 2,
      "plix: a.zip  100%  7.8 of 7.8 KiB  3.9 KiB/s" },
    { "one byte short of all", 79, "a", kGiB - 1, kGiB, 1,
      "plix: a  99%  0.9 of 1.0 GiB  1023 MiB/s  1 s left" },
    { "beyond the size", 79, "a", 9000, 8000, 2,
      "plix: a  100%  7.8 of 7.8 KiB  3.9 KiB/s" },
    { "bytes", 79, "a", 300, 800, 3,
      "plix: a  37%  300 of 800 B  100 B/s  5 s left" },
    { "minutes", 79, "a", 10 * kMiB, kGiB, 10,
      "plix: a  0%  0.0 of 1.0 GiB  1.0 MiB/s  17 min left" },
    { "hours", 79, "a", kMiB, 100 * kGiB, 10,
      "plix: a  0%  0.0 of 100 GiB  102 KiB/s  285 h left" },
    { "control characters", 79,
      "a\nb\x1b"
      "c",
      1, 2, 1, "plix: a?b?c  50%  1 of 2 B  1 B/s  1 s left" },
    { "a long name keeps its end", 50, "a-very-long-archive-name.tar.gz", 1, 2,
      1, "plix: ...me.tar.gz  50%  1 of 2 B  1 B/s  1 s left" },
    { "too narrow for the figures", 20, "a", 1, 2, 1, "" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    char line[128];
    char* end = progress_line(line, row.width, row.name, row.done, row.total,
                              row.seconds);
    // The text is taken up to the returned end, so an empty result means end equals line.
    EXPECT_EQ(std::string(line, end), row.expect);
    EXPECT_LE(static_cast<std::size_t>(end - line), row.width);
  }
}

}  // namespace
}  // namespace plix
