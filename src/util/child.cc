#include "util/child.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/diag.h"
#include "util/path.h"

namespace plix {

namespace {

// rm cannot empty a directory that its owner may not read, search or write,
// and a failed extraction may leave such a tree (read-only trees are common
// in archives). Each directory of the tree is opened up for its owner
// first; symbolic links are never followed, so nothing outside the tree
// changes. Failures are left for rm to report.
void open_up_tree(int parent, const char* name) {
  struct stat st;
  if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISDIR(st.st_mode)) {
    return;
  }
  if ((st.st_mode & S_IRWXU) != S_IRWXU &&
      fchmodat(parent, name, (st.st_mode & 07777) | S_IRWXU, 0) != 0) {
    return;
  }
  const int fd =
      openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  dir_ptr stream(fdopendir(fd));
  if (stream == nullptr) {
    close(fd);
    return;
  }
  while (const dirent* entry = readdir(stream.get())) {
    if ((entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) &&
        std::strcmp(entry->d_name, ".") != 0 &&
        std::strcmp(entry->d_name, "..") != 0) {
      open_up_tree(fd, entry->d_name);
    }
  }
}

}  // namespace

bool run_child(child_routine routine, void* argument, const char* message,
               const char* subject) {
  const pid_t pid = fork();
  if (pid < 0) {
    fatal("failed to fork", errno, nullptr);
  }
  if (pid == 0) {
    in_child_process = true;
    routine(argument);
    _exit(1);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      // Without the child's status there is no telling it did its work.
      return err(message, errno, subject);
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    return true;
  }
  return err(message, 0, subject);
}

void exec_command(void* argument) {
  char* const* argv = static_cast<char* const*>(argument);
  if (dup2(STDERR_FILENO, STDOUT_FILENO) != STDOUT_FILENO) {
    fatal("failed to redirect stdout to stderr", errno, nullptr);
  }
  execvp(argv[0], argv);
  fatal("failed to run command", errno, argv[0]);
}

bool remove_tree(const char* path) {
  open_up_tree(AT_FDCWD, path);
  const char* argv[] = { "rm", "-rf", "--", path, nullptr };
  return run_child(exec_command, argv, "failed to delete", path);
}

}  // namespace plix
