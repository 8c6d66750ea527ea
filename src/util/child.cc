#include "util/child.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "util/alloc.h"
#include "util/diag.h"
#include "util/interrupt.h"
#include "util/path.h"
#include "util/proc.h"
#include "util/strbuild.h"

namespace plix {

namespace {

// One directory on the way down the tree: its identity, so that the way
// back up by ".." is known to lead where it came from, and the names of
// its subdirectories still to visit, one after another, each ended by a
// zero and the last by an empty name.
struct walk_level {
  dev_t dev;
  ino_t ino;
  char* names;
  const char* next;
  walk_level* up;
};

bool out_of_descriptors(int error) {
  return error == EMFILE || error == ENFILE || error == ENOMEM;
}

// Opens name as a directory, never through a symbolic link, and gives its
// owner read, search and write permission on it through that descriptor,
// so that a link put in its place meanwhile changes nothing outside.
int open_for_owner(int parent, const char* name, struct stat& st) {
  int fd =
      openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    if (fstat(fd, &st) != 0) {
      close(fd);
      return -1;
    }
    if ((st.st_mode & S_IRWXU) != S_IRWXU) {
      fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
    }
    return fd;
  }
  if (errno != EACCES) {
    return -1;
  }
  // A directory its owner may not read opens only as a path descriptor;
  // its /proc/self/fd link then leads to that very directory, whatever
  // becomes of its name.
  const int path_fd =
      openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (path_fd < 0) {
    return -1;
  }
  char link[32];
  copy_decimal(copy_end(link, "/proc/self/fd/"),
               static_cast<unsigned long long>(path_fd));
  fd = -1;
  if (fstat(path_fd, &st) == 0 &&
      chmod(link, (st.st_mode & 07777) | S_IRWXU) == 0) {
    fd = openat(path_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  const int saved = errno;
  close(path_fd);
  errno = saved;
  return fd;
}

bool may_be_directory(const dirent* entry) {
  return (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) &&
         std::strcmp(entry->d_name, ".") != 0 &&
         std::strcmp(entry->d_name, "..") != 0;
}

// The names of the subdirectories of fd, read in two passes into one
// block of the size the first pass measured; null when fd cannot be read.
char* list_subdirectories(int fd) {
  const int copy = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  dir_ptr stream(copy < 0 ? nullptr : fdopendir(copy));
  if (stream == nullptr) {
    if (copy >= 0) {
      const int saved = errno;
      close(copy);
      errno = saved;
    }
    return nullptr;
  }
  std::size_t size = 1;
  while (const dirent* entry = readdir(stream.get())) {
    size += may_be_directory(entry) ? std::strlen(entry->d_name) + 1 : 0;
  }
  rewinddir(stream.get());
  char* names = must_alloc_chars(size);
  char* p = names;
  char* const end = names + size - 1;
  while (const dirent* entry = readdir(stream.get())) {
    const std::size_t length = std::strlen(entry->d_name);
    if (may_be_directory(entry) && length < static_cast<std::size_t>(end - p)) {
      p = copy_end(p, entry->d_name) + 1;
    }
  }
  *p = '\0';
  return names;
}

// The level of the directory open on fd, or null when it cannot be read.
walk_level* push_level(const struct stat& st, int fd, walk_level* up) {
  char* names = list_subdirectories(fd);
  if (names == nullptr) {
    return nullptr;
  }
  auto* level = static_cast<walk_level*>(must_alloc(sizeof(walk_level)));
  level->dev = st.st_dev;
  level->ino = st.st_ino;
  level->names = names;
  level->next = names;
  level->up = up;
  return level;
}

walk_level* pop_level(walk_level* level) {
  walk_level* up = level->up;
  std::free(level->names);
  std::free(level);
  return up;
}

// rm cannot empty a directory that its owner may not read, search or write,
// and a failed extraction may leave such a tree (read-only trees are common
// in archives). Each directory of the tree is opened up for its owner
// first. The walk holds one descriptor at a time, however deep the tree:
// it goes down by name and back up by "..". Failures are left for rm to
// report, except running out of descriptors, which rm would not explain.
void open_up_tree(const char* path) {
  struct stat st;
  int fd = open_for_owner(AT_FDCWD, path, st);
  walk_level* level = fd < 0 ? nullptr : push_level(st, fd, nullptr);
  int exhausted = level == nullptr && out_of_descriptors(errno) ? errno : 0;
  while (level != nullptr) {
    if (*level->next != '\0') {
      const char* name = level->next;
      level->next += std::strlen(name) + 1;
      const int child = open_for_owner(fd, name, st);
      walk_level* below = child < 0 ? nullptr : push_level(st, child, level);
      if (below != nullptr) {
        close(fd);
        fd = child;
        level = below;
        continue;
      }
      const int error = errno;
      if (child >= 0) {
        close(child);
      }
      if (out_of_descriptors(error)) {
        exhausted = error;
        break;
      }
      continue;
    }
    level = pop_level(level);
    if (level == nullptr) {
      break;
    }
    // A directory moved away meanwhile has another "..": the walk ends
    // rather than go on outside the tree.
    const int parent =
        openat(fd, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(fd);
    fd = parent;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_dev != level->dev ||
        st.st_ino != level->ino) {
      break;
    }
  }
  while (level != nullptr) {
    level = pop_level(level);
  }
  if (fd >= 0) {
    close(fd);
  }
  if (exhausted != 0) {
    err("failed to open directory", exhausted, path);
  }
}

void pass_on(pid_t pid, int sig) {
  // The whole tree is listed before anyone is signalled: a shell that
  // dies first would leave its children to another parent, out of sight.
  const process_tree tree = list_process_tree(pid);
  for (std::size_t i = 0; i < tree.count; ++i) {
    kill(tree.pids[i], sig);
  }
}

void pass_on_pending(pid_t pid, const child_watch* watch) {
  if (watch == nullptr) {
    return;
  }
  if (const int sig = take_signal_to_pass_on()) {
    pass_on(pid, sig);
  }
}

timespec after_ms(const timespec& t, int ms) {
  timespec r = t;
  r.tv_sec += ms / 1000;
  r.tv_nsec += static_cast<long>(ms % 1000) * 1000000;
  if (r.tv_nsec >= 1000000000) {
    r.tv_sec += 1;
    r.tv_nsec -= 1000000000;
  }
  return r;
}

bool before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Sleeps until the child has ended, waking for the watch's ticks and for
// signals to pass on. The caught signals are blocked except inside ppoll,
// so that none can arrive between a look and the sleep. Returns at once
// where pidfds are missing; the plain wait then does all.
void watch_child(pid_t pid, const child_watch& watch, const sigset_t& mask) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    return;
  }
  pollfd ready{ pidfd, POLLIN, 0 };
  timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  next = after_ms(next, watch.delay_ms);
  for (;;) {
    pass_on_pending(pid, &watch);
    timespec timeout{};
    timespec* limit = nullptr;
    if (watch.tick != nullptr) {
      timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      if (before(now, next)) {
        timeout.tv_sec = next.tv_sec - now.tv_sec;
        timeout.tv_nsec = next.tv_nsec - now.tv_nsec;
        if (timeout.tv_nsec < 0) {
          timeout.tv_sec -= 1;
          timeout.tv_nsec += 1000000000;
        }
      }
      limit = &timeout;
    }
    const int r = ppoll(&ready, 1, limit, &mask);
    if (r > 0 || (r < 0 && errno != EINTR)) {
      break;
    }
    if (r == 0) {
      watch.tick(watch.context, pid);
      timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      next = after_ms(before(now, next) ? next : now, watch.period_ms);
    }
  }
  close(pidfd);
}

// The exact wait for this child, with the caught signals let through.
// Without a pidfd a signal that comes between the look and waitpid is
// passed on only after the child has ended.
int wait_for(pid_t pid, const child_watch* watch, const sigset_t& mask,
             int& status) {
  for (;;) {
    pass_on_pending(pid, watch);
    sigset_t blocked;
    sigprocmask(SIG_SETMASK, &mask, &blocked);
    const pid_t r = waitpid(pid, &status, 0);
    const int error = errno;
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    if (r == pid) {
      return 0;
    }
    if (error != EINTR) {
      return error;
    }
  }
}

}  // namespace

bool run_child(child_routine routine, void* argument, const char* message,
               const char* subject, const child_watch* watch) {
  sigset_t mask;
  block_interrupts(mask);
  take_signal_to_pass_on();  // only what comes while this child runs
  const pid_t pid = fork();
  if (pid < 0) {
    fatal("failed to fork", errno, nullptr);
  }
  if (pid == 0) {
    in_child_process = true;
    restore_signals_in_child(mask, watch != nullptr);
    routine(argument);
    _exit(1);
  }
  if (watch != nullptr) {
    watch_child(pid, *watch, mask);
  }
  int status = 0;
  const int error = wait_for(pid, watch, mask, status);
  if (watch != nullptr && watch->finish != nullptr) {
    watch->finish(watch->context);
  }
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  if (error != 0) {
    // Without the child's status there is no telling it did its work.
    return err(message, error, subject);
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
  open_up_tree(path);
  const char* argv[] = { "rm", "-rf", "--", path, nullptr };
  return run_child(exec_command, argv, "failed to delete", path);
}

}  // namespace plix
