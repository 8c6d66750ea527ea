#include "util/proc.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "util/path.h"
#include "util/strbuild.h"

namespace plix {

namespace {

struct parent_link {
  pid_t parent;
  pid_t pid;
};

// The number that a /proc entry names, or 0 for any other entry.
pid_t entry_pid(const char* name) {
  pid_t pid = 0;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9' || pid > 99999999) {
      return 0;
    }
    pid = pid * 10 + (*p - '0');
  }
  return pid;
}

// The parent's number from "pid (comm) state ppid ...": the command name
// may hold spaces and parentheses, so the fields after its last ")" count.
pid_t read_parent(int proc, const char* pid_name) {
  char path[32];
  copy_end(copy_max(sizeof path - 6, path, pid_name), "/stat");
  const int fd = openat(proc, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return 0;
  }
  char text[512];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) {
    return 0;
  }
  text[n] = '\0';
  const char* p = std::strrchr(text, ')');
  if (p == nullptr || p[1] != ' ' || p[2] == '\0' || p[3] != ' ') {
    return 0;
  }
  pid_t parent = 0;
  for (p += 4; *p >= '0' && *p <= '9'; ++p) {
    parent = parent * 10 + (*p - '0');
  }
  return parent;
}

}  // namespace

process_tree list_process_tree(pid_t root) {
  process_tree tree{ nullptr, 1 };
  dir_ptr proc(opendir("/proc"));
  std::size_t entries = 0;
  if (proc != nullptr) {
    while (const dirent* entry = readdir(proc.get())) {
      entries += entry_pid(entry->d_name) != 0;
    }
  }
  // Processes started between the count and the reading beyond this room
  // are left out, as are those started after the reading.
  const std::size_t room = entries + 64;
  tree.pids.reset(static_cast<pid_t*>(must_alloc(room * sizeof(pid_t))));
  tree.pids[0] = root;
  if (proc == nullptr) {
    return tree;
  }
  std::unique_ptr<parent_link[], free_deleter> links(
      static_cast<parent_link*>(must_alloc(room * sizeof(parent_link))));
  std::size_t count = 0;
  rewinddir(proc.get());
  while (const dirent* entry = readdir(proc.get())) {
    const pid_t pid = entry_pid(entry->d_name);
    if (pid != 0 && count < room) {
      const pid_t parent = read_parent(dirfd(proc.get()), entry->d_name);
      if (parent != 0) {
        links[count++] = { parent, pid };
      }
    }
  }
  auto by_parent = [](const parent_link& a, const parent_link& b) {
    return a.parent < b.parent;
  };
  std::sort(links.get(), links.get() + count, by_parent);
  // Breadth first: each process found is looked up once as a parent.
  for (std::size_t i = 0; i < tree.count; ++i) {
    const parent_link key{ tree.pids[i], 0 };
    auto [first, last] =
        std::equal_range(links.get(), links.get() + count, key, by_parent);
    for (; first != last && tree.count < room; ++first) {
      tree.pids[tree.count++] = first->pid;
    }
  }
  return tree;
}

int open_process_dir(pid_t pid) {
  char path[32];
  copy_decimal(copy_end(path, "/proc/"), static_cast<unsigned long long>(pid));
  return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace plix
