#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace plix_test {

struct run_result {
  std::string out;  // standard output, exactly
  std::string err;  // standard error, exactly
  int status;       // exit status, or 128 + the signal that ended it
};

// The names in the directory other than "." and "..", sorted, appended to
// names; false when it cannot be opened.
bool list_names(const std::string& path, std::vector<std::string>& names);

// Bytes that no compressor shrinks and no file type claims, the same on
// every run.
std::string noise(std::size_t size);

// Runs a program without a shell, in cwd, with exactly env, standard input
// from stdin_path; captures both output streams separately.
run_result run_program(const std::vector<std::string>& argv,
                       const std::string& cwd,
                       const std::map<std::string, std::string>& env,
                       const std::string& stdin_path = "/dev/null");

// A program started by start_program and not yet collected.
struct running_program {
  pid_t pid;
  int out, err;  // unlinked temporary files that receive its output
};
running_program start_program(const std::vector<std::string>& argv,
                              const std::string& cwd,
                              const std::map<std::string, std::string>& env,
                              const std::string& stdin_path = "/dev/null");
// Waits for it and returns what it wrote and how it ended.
run_result finish_program(running_program& p);

// Every test runs the built binary in a fresh directory:
//   root/work  its working directory
//   root/sys   the system wrapper directory of the test build ("../sys")
//   root/home  its HOME, with the user wrappers in home/.plix
//   root/bin   first on PATH, for stand-in commands
// The directory is kept when the test fails, and removed otherwise.
class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs plix with these arguments (program name added) in work_ or cwd.
  run_result plix(const std::vector<std::string>& args);
  run_result plix_in(const std::string& cwd,
                     const std::vector<std::string>& args);
  // Starts plix in cwd without waiting; collect it with finish_program.
  running_program start_plix(const std::string& cwd,
                             const std::vector<std::string>& args);

  // When root: hands the test's whole directory to the unprivileged uid and
  // gid 65534 and runs plix as them from then on. False when not root.
  bool run_unprivileged();

  // Writes a wrapper dir/pattern/extract holding script (a "#!/bin/sh"
  // line is prepended), plus the named marker files.
  void wrapper(const std::string& dir, const std::string& pattern,
               const std::string& script,
               const std::vector<std::string>& markers = {});
  void sys_wrapper(const std::string& pattern, const std::string& script,
                   const std::vector<std::string>& markers = {}) {
    wrapper(sys_, pattern, script, markers);
  }

  // The recording wrapper: writes what it received to rec_ (arguments,
  // working directory's name, Name, Verbose, Keep, POSIXLY_CORRECT, and each
  // entry of its directory with the link's contents), then runs tail.
  std::string recorder(const std::string& tail = "") const;
  std::string recorded() const { return read_file(rec_); }

  // Sorted listing of a tree: "dir/", "file=contents", "link -> target".
  static std::string tree(const std::string& path);

  std::string root_, work_, sys_, home_, bin_, rec_;
  std::map<std::string, std::string> env_;
  std::string stdin_ = "/dev/null";    // plix's standard input
  std::vector<std::string> launcher_;  // run before plix, e.g. setpriv
  std::string binary_;                 // plix's path when not the build's own

 public:
  static void write_file(const std::string& path, const std::string& contents,
                         mode_t mode = 0644);
  static std::string read_file(const std::string& path);
  static bool exists(const std::string& path);
  static void make_dir(const std::string& path, mode_t mode = 0755);
  static void remove_all(const std::string& path);

  // Every entry below path (path itself excluded) with its type, inode and
  // mode, and for non-directories its size, modification time and contents
  // or link target, so that a comparison catches any entry changed,
  // replaced or removed.
  static std::map<std::string, std::string> fingerprint(
      const std::string& path);
  // The entries of before that fingerprint(path) no longer shows alike.
  static std::vector<std::string> changed_since(
      const std::map<std::string, std::string>& before,
      const std::string& path);
};

}  // namespace plix_test
