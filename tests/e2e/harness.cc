/*
 * Runs a program in a child process and captures what it prints, and gives each test its own
 * directory tree under /tmp to run plix in. A plix run goes from argument list through start_plix
 * and start_program to fork and execve, and finish_program then waits and collects output and
 * status. The launcher, binary, environment and standard input are fixture fields read at each
 * start, so a test changes them before the run they should affect. The remaining helpers build
 * wrappers and turn directories into text or fingerprints that tests can compare.
 */
#include "e2e/harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace plix_test {

namespace {

// The child wrote through the same open file description, which leaves the shared offset at the
// end of its output; hence the rewind before reading.
std::string slurp_fd(int fd) {
  std::string text;
  char buffer[65536];
  lseek(fd, 0, SEEK_SET);
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, n);
  }
  return text;
}

// The name is removed at once, so the file lives only as long as its descriptors. Unlike a pipe, a
// file never fills up and blocks the child, which lets finish_program wait first and read
// afterwards.
int temp_fd() {
  char name[] = "/tmp/plix-out-XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) {
    unlink(name);
  }
  return fd;
}

void tree_into(const std::string& path, const std::string& prefix,
               std::vector<std::string>& lines) {
  std::vector<std::string> names;
  if (!list_names(path, names)) {
    lines.push_back(prefix + "<unreadable>");
    return;
  }
  for (const std::string& name : names) {
    const std::string full = path + "/" + name;
    struct stat st;
    lstat(full.c_str(), &st);
    if (S_ISLNK(st.st_mode)) {
      // readlink adds no terminating zero, so the target's length comes from its result.
      char target[4096];
      const ssize_t n = readlink(full.c_str(), target, sizeof target);
      lines.push_back(prefix + name + " -> " +
                      std::string(target, n < 0 ? 0 : n));
    } else if (S_ISDIR(st.st_mode)) {
      lines.push_back(prefix + name + "/");
      // The growing prefix makes each line a path relative to the starting directory: a file f
      // holding data inside d gives "d/" and then "d/f=data".
      tree_into(full, prefix + name + "/", lines);
    } else {
      lines.push_back(prefix + name + "=" + E2eTest::read_file(full));
    }
  }
}

void fingerprint_into(const std::string& path, const std::string& prefix,
                      std::map<std::string, std::string>& prints) {
  std::vector<std::string> names;
  if (!list_names(path, names)) {
    prints[prefix + "."] = "<unreadable>";
    return;
  }
  for (const std::string& name : names) {
    const std::string full = path + "/" + name;
    struct stat st;
    // An entry can vanish between the listing and this call if something is still running in the
    // directory.
    if (lstat(full.c_str(), &st) != 0) {
      prints[prefix + name] = "<gone>";
      continue;
    }
    std::ostringstream print;
    // The inode number exposes a file replaced by another with the same contents.
    print << std::oct << st.st_mode << std::dec << " ino=" << st.st_ino;
    // A directory's own times change whenever a name in it comes and goes;
    // its entries are fingerprinted one by one instead.
    if (!S_ISDIR(st.st_mode)) {
      print << " size=" << st.st_size << " mtime=" << st.st_mtim.tv_sec << "."
            << st.st_mtim.tv_nsec << " ";
    }
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      const ssize_t n = readlink(full.c_str(), target, sizeof target);
      print << "-> " << std::string(target, n < 0 ? 0 : n);
    } else if (S_ISREG(st.st_mode)) {
      print << "= " << E2eTest::read_file(full);
    }
    prints[prefix + name] = print.str();
    if (S_ISDIR(st.st_mode)) {
      fingerprint_into(full, prefix + name + "/", prints);
    }
  }
}

}  // namespace

// Appends to names, hidden entries included, and sorts, because readdir promises no order. False
// means the directory could not be opened and names is untouched.
bool list_names(const std::string& path, std::vector<std::string>& names) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) {
    return false;
  }
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 &&
        std::strcmp(entry->d_name, "..") != 0) {
      names.push_back(entry->d_name);
    }
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return true;
}

run_result run_program(const std::vector<std::string>& argv,
                       const std::string& cwd,
                       const std::map<std::string, std::string>& env,
                       const std::string& stdin_path) {
  running_program p = start_program(argv, cwd, env, stdin_path);
  return finish_program(p);
}

running_program start_program(const std::vector<std::string>& argv,
                              const std::string& cwd,
                              const std::map<std::string, std::string>& env,
                              const std::string& stdin_path) {
  std::vector<std::string> env_strings;
  for (const auto& [name, value] : env) {
    env_strings.push_back(name + "=" + value);
  }
  // Pointers are taken only once env_strings is complete, since its growth could move the strings
  // they point into.
  std::vector<char*> args;
  for (const std::string& a : argv) {
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env_strings) {
    envp.push_back(const_cast<char*>(e.c_str()));
  }
  envp.push_back(nullptr);

  const int out = temp_fd();
  const int err = temp_fd();
  const pid_t pid = fork();
  if (pid == 0) {
    // Without a controlling terminal, as in CI: a tool that would ask on
    // the developer's terminal fails instead of waiting for an answer.
    setsid();
    // Opened before chdir, so a relative stdin_path is resolved against the test's own directory,
    // not cwd.
    const int in = open(stdin_path.c_str(), O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(cwd.c_str()) != 0) {
      // _exit skips the exit handlers and stdio buffers inherited from the test process. Status
      // 126 means the setup failed, 127 that execve did.
      _exit(126);
    }
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  return { pid, out, err };
}

// Call once per started program: it reaps the child and closes both descriptors. Death by a signal
// is reported as 128 plus its number, so SIGKILL (9) gives 137.
run_result finish_program(running_program& p) {
  int status = 0;
  while (waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {
  }
  run_result result{ slurp_fd(p.out), slurp_fd(p.err),
                     WIFEXITED(status) ? WEXITSTATUS(status)
                                       : 128 + WTERMSIG(status) };
  close(p.out);
  close(p.err);
  return result;
}

void E2eTest::SetUp() {
  char name[] = "/tmp/plix-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  root_ = name;
  work_ = root_ + "/work";
  sys_ = root_ + "/sys";
  home_ = root_ + "/home";
  bin_ = root_ + "/bin";
  rec_ = root_ + "/rec";
  // Parents come before children, as make_dir creates one level only. rec_ is left out: the
  // recorder script creates it on first writing, so its absence means nothing was recorded.
  for (const std::string& d : { work_, sys_, home_, home_ + "/.plix", bin_ }) {
    make_dir(d);
  }
  // This is the child's whole environment; nothing is inherited from the test process. With bin_
  // first in PATH, a test can put its own tool ahead of the system's.
  env_ = { { "HOME", home_ }, { "PATH", bin_ + ":/usr/bin:/bin" } };
}

void E2eTest::TearDown() {
  if (HasFailure()) {
    std::fprintf(stderr, "kept the test directory %s\n", root_.c_str());
    return;
  }
  remove_all(root_);
}

run_result E2eTest::plix(const std::vector<std::string>& args) {
  return plix_in(work_, args);
}

run_result E2eTest::plix_in(const std::string& cwd,
                            const std::vector<std::string>& args) {
  running_program p = start_plix(cwd, args);
  return finish_program(p);
}

running_program E2eTest::start_plix(const std::string& cwd,
                                    const std::vector<std::string>& args) {
  std::vector<std::string> argv = launcher_;
  argv.push_back(binary_.empty() ? PLIX_E2E_BINARY : binary_);
  argv.insert(argv.end(), args.begin(), args.end());
  return start_program(argv, cwd, env_, stdin_);
}

// A xorshift generator with a fixed seed, so equal sizes give equal bytes in every run. The state
// starts at 0x92D68CA2, the three steps make it 0x2B1F4D63, and the first byte is 0x63.
std::string noise(std::size_t size) {
  std::string bytes;
  std::uint32_t x = 2463534242u;
  while (bytes.size() < size) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes += static_cast<char>(x & 0xFF);
  }
  return bytes;
}

// Returns false, changing nothing, unless run as root. Call it after the wrappers are in place,
// because copying and chown cover only what exists by then.
bool E2eTest::run_unprivileged() {
  if (geteuid() != 0) {
    return false;
  }
  chmod(root_.c_str(), 0755);
  // The build tree may lie where the unprivileged user cannot reach it
  // (under /root, say); a copy beside the test's directories can be run.
  binary_ = root_ + "/plix";
  run_program({ "/bin/cp", PLIX_E2E_BINARY, binary_ }, "/", {});
  // So may wrappers linked in from there: each becomes a copy, its own
  // links (to sibling wrappers) kept as links.
  std::vector<std::string> entries;
  list_names(sys_, entries);
  for (const std::string& name : entries) {
    const std::string entry = sys_ + "/" + name;
    char target[4096];
    const ssize_t length = readlink(entry.c_str(), target, sizeof target - 1);
    if (length > 0 && target[0] == '/') {
      // The link must go first, or cp would follow one that leads to a directory and copy into it.
      unlink(entry.c_str());
      run_program({ "/bin/cp", "-R", "-P", std::string(target, length), entry },
                  "/", {});
    }
  }
  run_program({ "/bin/chown", "-R", "65534:65534", root_ }, "/", {});
  // start_plix puts this in front of the binary, so later runs drop to the numeric user and group.
  launcher_ = { "/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                "--clear-groups", "--" };
  return true;
}

// The pattern is used literally as the directory's name, "tar[.]gz|tgz" for instance. Using the
// same pattern again overwrites the script but keeps earlier markers.
void E2eTest::wrapper(const std::string& dir, const std::string& pattern,
                      const std::string& script,
                      const std::vector<std::string>& markers) {
  const std::string w = dir + "/" + pattern;
  make_dir(w);
  write_file(w + "/extract", "#!/bin/sh\n" + script, 0755);
  for (const std::string& m : markers) {
    write_file(w + "/" + m, "");
  }
}

// Output goes to rec_ by appending, so successive runs accumulate and plix's own output stays
// unaffected. The form ${Keep-<unset>} tells an unset variable from an empty one, which prints
// "Keep=". tail runs last, so links it makes are not recorded, and its last command sets the
// script's exit status.
std::string E2eTest::recorder(const std::string& tail) const {
  return "rec='" + rec_ +
         "'\n"
         "{ echo \"argc=$#\"; for a in \"$@\"; do echo \"arg=$a\"; done\n"
         "  echo \"cwd=${PWD##*/}\"\n"
         "  echo \"Name=${Name-<unset>}\"\n"
         "  echo \"Verbose=${Verbose-<unset>}\"\n"
         "  echo \"Keep=${Keep-<unset>}\"\n"
         "  echo \"POSIXLY_CORRECT=${POSIXLY_CORRECT-<unset>}\"\n"
         "  for f in * .*; do case $f in .|..) continue;; esac\n"
         "    [ -L \"$f\" ] && echo \"link=$f -> $(readlink -- \"$f\")\"; "
         "done\n"
         "} >> \"$rec\"\n" +
         tail;
}

std::string E2eTest::tree(const std::string& path) {
  std::vector<std::string> lines;
  tree_into(path, "", lines);
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return text;
}

void E2eTest::write_file(const std::string& path, const std::string& contents,
                         mode_t mode) {
  // The temporary stream is flushed and closed at the end of this statement. The chmod then sets
  // the exact mode, whatever the umask or an existing file had.
  std::ofstream(path, std::ios::binary) << contents;
  chmod(path.c_str(), mode);
}

// A file that cannot be opened reads as an empty string, so use exists to tell a missing file from
// an empty one.
std::string E2eTest::read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// lstat does not follow links, so a dangling symbolic link counts as existing.
bool E2eTest::exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

void E2eTest::make_dir(const std::string& path, mode_t mode) {
  mkdir(path.c_str(), mode);
}

void E2eTest::remove_all(const std::string& path) {
  // Restores the owner's access first, so that rm can enter directories whose permissions a test
  // took away.
  run_program({ "/bin/chmod", "-R", "u+rwx", path }, "/", {});
  run_program({ "/bin/rm", "-rf", path }, "/", {});
}

std::map<std::string, std::string> E2eTest::fingerprint(
    const std::string& path) {
  std::map<std::string, std::string> prints;
  fingerprint_into(path, "", prints);
  return prints;
}

// Lists names from before that are now gone or have another fingerprint. Names that are new since
// then are not reported.
std::vector<std::string> E2eTest::changed_since(
    const std::map<std::string, std::string>& before, const std::string& path) {
  const std::map<std::string, std::string> now = fingerprint(path);
  std::vector<std::string> changed;
  for (const auto& [name, print] : before) {
    const auto it = now.find(name);
    if (it == now.end() || it->second != print) {
      changed.push_back(name);
    }
  }
  return changed;
}

}  // namespace plix_test
