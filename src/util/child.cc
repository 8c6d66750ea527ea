#include "util/child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "util/diag.h"

namespace plix {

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
  const char* argv[] = { "rm", "-rf", "--", path, nullptr };
  return run_child(exec_command, argv, "failed to delete", path);
}

}  // namespace plix
