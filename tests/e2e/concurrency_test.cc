// Many plix processes extracting archives of one name into one directory at
// once: each ends with its own result or a clear message, and no result is
// ever overwritten.
#include <set>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace plix_test {
namespace {

using ConcurrencyTest = E2eTest;

constexpr int kProcesses = 32;

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TEST_F(ConcurrencyTest, ThirtyTwoAtOnceNeverOverwriteEachOther) {
  const struct {
    const char* name;
    std::string script;  // writes the archive's bytes into the result
    std::string inside;  // where they are, below a directory result
    std::string entry;   // the name a failed move reports
    bool same_archive;   // all run -a on one archive instead of their own
    // Once a run has failed for want of a free name, every variant of this
    // one is a result: results keep the names they take. Empty where the
    // names were also held by other runs' output directories for a while.
    std::string kept;
    int variants;
  } rounds[] = {
    { "single file", "cat \"$1\" > a.txt\n", "", "a.txt", false, "a.txt", 6 },
    { "single directory named like the output directory",
      "mkdir a && cat \"$1\" > a/c\n", "c", "a", false, "", 0 },
    { "several entries", "cat \"$1\" > c; : > d\n", "c", "", false, "a/", 5 },
    { "one archive, -a", "cat \"$1\" > a.txt\n", "", "a.txt", true, "a.txt",
      6 },
  };
  int results = 0;
  for (int repeat = 0; repeat < 2; ++repeat) {
    for (const auto& round : rounds) {
      SCOPED_TRACE(std::string(round.name) + ", repeat " +
                   std::to_string(repeat));
      remove_all(work_);
      make_dir(work_);
      make_dir(work_ + "/arcs");
      remove_all(sys_ + "/zip");
      // The sleep lets the runs overlap inside the wrapper as well.
      sys_wrapper("zip", "sleep 0.05\n" + round.script);
      std::vector<std::string> operands;
      for (int i = 0; i < kProcesses; ++i) {
        const std::string dir = "arcs/" + std::to_string(i);
        make_dir(work_ + "/" + dir);
        if (!round.same_archive || i == 0) {
          write_file(work_ + "/" + dir + "/a.zip", "bytes of " + dir);
        }
        operands.push_back((round.same_archive ? "arcs/0" : dir) + "/a.zip");
      }
      const auto before = fingerprint(work_ + "/arcs");
      std::vector<running_program> running;
      for (const std::string& operand : operands) {
        running.push_back(
            start_plix(work_, round.same_archive
                                  ? std::vector<std::string>{ "-a", operand }
                                  : std::vector<std::string>{ operand }));
      }
      std::set<std::string> printed;
      bool names_ran_out = false;
      for (int i = 0; i < kProcesses; ++i) {
        SCOPED_TRACE("process " + std::to_string(i));
        const run_result r = finish_program(running[i]);
        if (r.status == 0) {
          ++results;
          EXPECT_EQ(r.err, "");
          ASSERT_TRUE(ends_with(r.out, "\n")) << r.out;
          const std::string path = r.out.substr(0, r.out.size() - 1);
          EXPECT_EQ(path.find('\n'), std::string::npos) << r.out;
          EXPECT_TRUE(printed.insert(path).second) << "printed twice: " << path;
          const std::string result = work_ + "/" + path + round.inside;
          EXPECT_EQ(
              read_file(result),
              "bytes of " + operands[i].substr(0, operands[i].size() - 6));
          continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // The output directory's names were all taken, or the result's.
        const bool no_directory =
            starts_with(r.err,
                        "plix: failed to create directory (File exists): ") &&
            ends_with(r.err, "4-a\n");
        const bool no_name =
            !round.entry.empty() &&
            starts_with(r.err, "plix: failed to rename (File exists): ") &&
            ends_with(r.err, "a/" + round.entry + "\n");
        EXPECT_TRUE(no_directory || no_name) << r.err;
        names_ran_out =
            names_ran_out || (round.entry.empty() ? no_directory : no_name);
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
      }
      // Nothing else is left behind: no output directory, no placeholder.
      const std::string where = round.same_archive ? "arcs/0" : "";
      const std::string skip = round.same_archive ? "a.zip" : "arcs";
      std::string listing, expect;
      for (const auto& entry : fingerprint(work_ + "/" + where)) {
        if (entry.first.find('/') == std::string::npos && entry.first != skip) {
          listing += entry.first + "\n";
        }
      }
      for (std::string path : printed) {
        path = path.substr(where.empty() ? 0 : where.size() + 1);
        expect += path.substr(0, path.find('/')) + "\n";
      }
      EXPECT_EQ(listing, expect);
      if (names_ran_out && !round.kept.empty()) {
        std::set<std::string> all;
        for (int i = 0; i < round.variants; ++i) {
          all.insert((where.empty() ? "" : where + "/") +
                     (i == 0 ? "" : std::to_string(i) + "-") + round.kept);
        }
        EXPECT_EQ(printed, all);
      }
      EXPECT_EQ(changed_since(before, work_ + "/arcs"),
                std::vector<std::string>{});
    }
  }
  RecordProperty("results", results);
  // Some runs must win each round for the test to mean anything.
  EXPECT_GE(results, 8);
}

}  // namespace
}  // namespace plix_test
