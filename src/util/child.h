#pragma once

#include <sys/types.h>

namespace plix {

// A routine run in the child. It never returns: it replaces the process
// image or ends the child with status 1.
using child_routine = void (*)(void* argument);

// How the parent waits for a child that does the program's real work (a
// wrapper), rather than a short step of its own: the child gets the
// default action of SIGINT and SIGQUIT, SIGTERM and SIGHUP are passed on
// to its processes, and when tick is given it is called after delay_ms and
// then every period_ms until the child has ended, and finish once after.
struct child_watch {
  int delay_ms;
  int period_ms;
  void (*tick)(void* context, pid_t pid);
  void (*finish)(void* context);
  void* context;
};

// Forks, runs routine(argument) in the child and waits for it. True only
// when the child exited with status 0; otherwise "message: subject" has been
// reported (a child killed by a signal counts as failed). A failed fork is
// fatal. Without a watch the child runs to its end: it ignores SIGINT and
// SIGQUIT, which a terminal sends to the whole process group, and nothing
// is passed on to it.
bool run_child(child_routine routine, void* argument, const char* message,
               const char* subject, const child_watch* watch = nullptr);

// Child routine for a plain command: argument is a null-terminated argument
// vector (char* const*). Sends standard output to standard error, then
// execvp; a failure to start is fatal in the child.
[[noreturn]] void exec_command(void* argument);

// "rm -rf -- path", after making every directory of the tree readable,
// searchable and writable by its owner; false after "failed to delete: path".
bool remove_tree(const char* path);

}  // namespace plix
