#pragma once

namespace plix {

// A routine run in the child. It never returns: it replaces the process
// image or ends the child with status 1.
using child_routine = void (*)(void* argument);

// Forks, runs routine(argument) in the child and waits for it. True only
// when the child exited with status 0; otherwise "message: subject" has been
// reported (a child killed by a signal counts as failed). A failed fork is
// fatal.
bool run_child(child_routine routine, void* argument, const char* message,
               const char* subject);

// Child routine for a plain command: argument is a null-terminated argument
// vector (char* const*). Sends standard output to standard error, then
// execvp; a failure to start is fatal in the child.
[[noreturn]] void exec_command(void* argument);

// "rm -rf -- path", after making every directory of the tree readable,
// searchable and writable by its owner; false after "failed to delete: path".
bool remove_tree(const char* path);

}  // namespace plix
