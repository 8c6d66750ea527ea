// The progress line of a long wrapper run on a terminal: `script` gives
// plix one as its standard error, while its standard output goes to a file.
#include <regex>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace plix_test {
namespace {

class ProgressTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (!exists("/usr/bin/script")) {
      GTEST_SKIP() << "needs script (util-linux)";
    }
    write_file(work_ + "/a.zip", std::string(8000, 'z'));
  }

  // Reads the archive 800 bytes at a time, five times a second, through
  // one descriptor that the shell holds open meanwhile: 2 s.
  void slow_wrapper() {
    sys_wrapper("zip",
                "{ i=0; while [ $i -lt 10 ]; do\n"
                "  dd bs=800 count=1 of=/dev/null 2>/dev/null; sleep 0.2\n"
                "  i=$((i+1)); done; } < \"$1\"\n"
                "printf x > f; printf y > g\n");
  }

  // What plix wrote on the terminal; its standard output is in out().
  run_result on_terminal(const std::vector<std::string>& args) {
    std::string command = "exec '" PLIX_E2E_BINARY "'";
    for (const std::string& a : args) {
      command += " '" + a + "'";
    }
    command += " > '" + out() + "'";
    return run_program({ "/usr/bin/script", "-qec", command, "/dev/null" },
                       work_, env_);
  }

  // Where plix's standard output goes.
  std::string out() const { return root_ + "/out"; }
};

// The shares the progress lines show, each checked against the line's
// form and its figure read; the whole output must be such lines, the last
// erased.
std::vector<int> shares_shown(const std::string& terminal) {
  const std::regex whole(
      "(\rplix: a\\.zip  [0-9]+%  [0-9.]+ of 7\\.8 KiB  [0-9.]+ (B|KiB)/s"
      "(  [0-9]+ s left)?\x1b\\[K)+\r\x1b\\[K");
  EXPECT_TRUE(std::regex_match(terminal, whole)) << terminal;
  const std::regex share("plix: a\\.zip  ([0-9]+)%  ([0-9.]+) of");
  std::vector<int> shares;
  for (std::sregex_iterator it(terminal.begin(), terminal.end(), share), end;
       it != end; ++it) {
    const int percent = std::stoi((*it)[1]);
    // The figure read matches the share, in tenths of a KiB rounded down.
    const int tenths = static_cast<int>(std::stod((*it)[2]) * 10 + 0.5);
    EXPECT_LE(tenths * 1024 / 10, percent * 80 + 102) << (*it)[0];
    EXPECT_LE(percent, 100) << terminal;
    if (!shares.empty()) {
      EXPECT_GE(percent, shares.back()) << terminal;
    }
    shares.push_back(percent);
  }
  return shares;
}

TEST_F(ProgressTest, ALongRunShowsTheShareReadAndErasesTheLine) {
  slow_wrapper();
  const run_result r = on_terminal({ "a.zip" });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(out()), "a/\n");
  const std::vector<int> shares = shares_shown(r.out);
  // The line waits a second, then for the share to move: by then at least
  // five reads of ten are done.
  ASSERT_GE(shares.size(), 2u) << r.out;
  EXPECT_GE(shares.front(), 50) << r.out;
}

// The share is that of the archive and its volumes together; a volume
// read and closed still counts.
TEST_F(ProgressTest, VolumesCountTogether) {
  write_file(work_ + "/a.zip", std::string(4000, 'z'));
  write_file(work_ + "/a.z01", std::string(4000, 'v'));
  sys_wrapper("zip|z[0-9][0-9]",
              "for f in ./a.z01 \"$1\"; do\n"
              "  { i=0; while [ $i -lt 5 ]; do\n"
              "    dd bs=800 count=1 of=/dev/null 2>/dev/null; sleep 0.2\n"
              "    i=$((i+1)); done; } < \"$f\"\n"
              "done\n"
              "printf x > f; printf y > g\n");
  const run_result r = on_terminal({ "a.zip" });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(out()), "a/\n");
  const std::vector<int> shares = shares_shown(r.out);
  ASSERT_GE(shares.size(), 2u) << r.out;
  // Beyond what either volume alone could give.
  EXPECT_GE(shares.back(), 70) << r.out;
}

TEST_F(ProgressTest, NoneWithoutATerminal) {
  slow_wrapper();
  const run_result r = plix({ "a.zip" });
  EXPECT_EQ(r.out, "a/\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(ProgressTest, NoneUnderVerbose) {
  slow_wrapper();
  const run_result r = on_terminal({ "-v", "a.zip" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(out()), "a/\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(ProgressTest, NoneForARunShorterThanTheDelay) {
  sys_wrapper("zip", "cat \"$1\" > f; sleep 0.5; printf y > g\n");
  const run_result r = on_terminal({ "a.zip" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(out()), "a/\n");
  EXPECT_EQ(r.status, 0);
}

// A tool that has read part of its archive and stands still may be asking
// for a password on the terminal: no line covers the question.
TEST_F(ProgressTest, NoneWhileTheToolStandsStill) {
  sys_wrapper("zip",
              "{ dd bs=4000 count=1 of=/dev/null 2>/dev/null; sleep 1.6; } "
              "< \"$1\"\n"
              "printf x > f; printf y > g\n");
  const run_result r = on_terminal({ "a.zip" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(out()), "a/\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace plix_test
