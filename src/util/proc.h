#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>

#include "util/alloc.h"

namespace plix {

// The processes of a child's tree as the system shows them now: the child
// first, then every descendant, each found through the parent process
// number in /proc/PID/stat. Only the child when /proc cannot be read.
struct process_tree {
  std::unique_ptr<pid_t[], free_deleter> pids;
  std::size_t count;
};
process_tree list_process_tree(pid_t root);

// Opens /proc/PID, or returns -1.
int open_process_dir(pid_t pid);

}  // namespace plix
