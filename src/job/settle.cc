#include "job/settle.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "job/job.h"
#include "registry/extractor.h"
#include "util/alloc.h"
#include "util/child.h"
#include "util/diag.h"
#include "util/path.h"
#include "util/strbuild.h"

namespace plix {

namespace {

bool normalize_permissions(const job& j) {
  const char* argv[] = { "chmod", "-R", "a=,+rwX", j.target, nullptr };
  return run_child(exec_command, argv, "could not normalize permissions",
                   j.target);
}

// The result line on standard output, in one write so that the lines of
// runs that share a pipe never mix; a directory's ends in "/". False when
// it could not be written whole; that is reported the first time only,
// since every later line would fail the same way.
bool print_result(const char* path, int kind) {
  owned_str line(must_alloc_chars(std::strlen(path) + 3));
  char* end = copy_end(copy_end(line.get(), path),
                       kind == KIND_DIRECTORY ? "/\n" : "\n");
  if (write_all(STDOUT_FILENO, line.get(), end - line.get())) {
    return true;
  }
  static bool reported = false;
  if (!reported) {
    reported = true;
    end[-1] = '\0';
    err("failed to write result", errno, line.get());
  }
  return false;
}

// Moving a directory to another parent rewrites its "..", which needs write
// permission on the directory itself. A read-only tree (module caches, disc
// images) still moves: its owner may write it for the rename, and it gets
// its own mode back at once, wherever it then is. On failure errno tells
// why the rename failed.
bool rename_read_only_directory(const char* from, const char* to) {
  const int saved = errno;
  struct stat st;
  if (saved != EACCES || lstat(from, &st) != 0 || !S_ISDIR(st.st_mode) ||
      (st.st_mode & S_IWUSR) != 0 ||
      chmod(from, (st.st_mode & 07777) | S_IWUSR) != 0) {
    errno = saved;
    return false;
  }
  const bool moved = rename(from, to) == 0;
  const int failed = errno;
  const char* now = moved ? to : from;
  if (chmod(now, st.st_mode & 07777) != 0) {
    err("failed to restore permissions", errno, now);
  }
  errno = failed;
  return moved;
}

// rename replaces an empty directory, so the new name is claimed first by
// creating one there; a failed rename gives that name up again, and the
// caller tries the next. 1 moved, 0 try another name, -1 stop (reported).
int move_directory(const char* from, const char* to) {
  if (mkdir(to, 0777) != 0) {
    if (errno == EEXIST) {
      return 0;
    }
    err("failed to create directory", errno, to);
    return -1;
  }
  if (rename(from, to) == 0 || rename_read_only_directory(from, to)) {
    return 1;
  }
  err("failed to rename", errno, from);
  if (rmdir(to) != 0) {
    err("failed to delete", errno, to);
  }
  return 0;
}

// Where link is refused (file systems without hard links), a rename that
// refuses to replace claims the name just as well. 1 moved, 0 taken, -1
// no such rename either: errno is then link's own.
int rename_no_replace(const char* from, const char* to) {
  const int saved = errno;
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
    return 1;
  }
  if (errno == EEXIST) {
    return 0;
  }
  errno = saved;
  return -1;
}

bool link_refused(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

// link never replaces, so it claims the new name and moves in one step; the
// old name is then unlinked. Never through a symbolic link: a single link
// entry moves as itself. 1 moved, 0 try another name, -1 stop (reported).
int move_other(const char* from, const char* to) {
  if (linkat(AT_FDCWD, from, AT_FDCWD, to, 0) != 0) {
    if (errno == EEXIST) {
      return 0;
    }
    const int renamed = link_refused(errno) ? rename_no_replace(from, to) : -1;
    if (renamed >= 0) {
      return renamed;
    }
    err("failed to create hard link", errno, to);
    return -1;
  }
  if (unlink(from) == 0) {
    return 1;
  }
  err("failed to delete", errno, from);
  if (unlink(to) != 0) {
    err("failed to delete", errno, to);
  }
  return 0;
}

// Tries variants 0 to count - 1 of the name from name to name_end, written
// into buffer behind its first prefix_length characters, as new homes for
// from. Returns i + 1 when the entry now lives under variant i, 0 when it
// was not moved.
int move_to_free_name(int count, const char* from, int kind, char* buffer,
                      std::size_t prefix_length, const char* name,
                      const char* name_end) {
  if (kind == KIND_ERROR || kind == KIND_MISSING) {
    return 0;
  }
  const std::size_t length = name_end - name;
  for (int i = 0; i < count; ++i) {
    name_variant(i, buffer + prefix_length, name, length);
    const int moved = kind == KIND_DIRECTORY ? move_directory(from, buffer)
                                             : move_other(from, buffer);
    if (moved < 0) {
      return 0;
    }
    if (moved > 0) {
      return i + 1;
    }
  }
  return 0;
}

// Moves the one entry of the output directory up beside it. The first pass
// cannot use the output directory's own name, which is still taken by it;
// the second lets the entry step down to a name only that directory held.
bool move_up(const job& j, owned_str name, bool& lost) {
  const std::size_t prefix_length = j.target_name - j.target;
  const std::size_t entry_length = std::strlen(name.get());
  const std::size_t target_length = j.target_end - j.target;
  const char* name_end = name.get() + entry_length;
  owned_str old_path(must_alloc_chars(target_length + entry_length + 2));
  copy_end(copy_end(copy_end(old_path.get(), j.target), "/"), name.get());
  owned_str new_path(must_alloc_chars(prefix_length + entry_length + 3));
  copy_max(prefix_length, new_path.get(), j.target);

  const int kind = path_kind(false, old_path.get());
  const int h =
      move_to_free_name(NAME_VARIANTS + 1, old_path.get(), kind, new_path.get(),
                        prefix_length, name.get(), name_end);
  if (h == 0) {
    return err("failed to rename", errno, old_path.get());
  }
  if (rmdir(j.target) != 0) {
    err("failed to delete", errno, j.target);
  }
  const int r =
      move_to_free_name(std::min(h - 1, NAME_VARIANTS), new_path.get(), kind,
                        old_path.get(), prefix_length, name.get(), name_end);
  lost = !print_result(r > 0 ? old_path.get() : new_path.get(), kind);
  return true;
}

}  // namespace

bool settle_output(const job& j, bool extracted, bool& lost) {
  lost = false;
  // A wrapper may have put a symbolic link in its working directory's
  // place; following it would settle, and move, what lies elsewhere.
  struct stat st;
  if (lstat(j.target, &st) == 0 && S_ISLNK(st.st_mode)) {
    return err("failed to open directory", ELOOP, j.target);
  }
  if (j.extractor->permissions && !normalize_permissions(j)) {
    return false;
  }
  dir_ptr stream(opendir_reporting(j.target));
  if (stream == nullptr) {
    return false;
  }
  owned_str first;
  while (const dirent* entry = readdir(stream.get())) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
      continue;
    }
    if (first != nullptr || j.extractor->subdirectory) {
      stream.reset();
      lost = !print_result(j.target, KIND_DIRECTORY);
      return true;
    }
    first.reset(must_alloc_chars(std::strlen(name) + 1));
    copy_end(first.get(), name);
  }
  stream.reset();
  if (first == nullptr) {
    // After a failed run the archive is not known to be empty: the tool
    // failed, or is missing, and that has been reported.
    if (extracted) {
      err("empty archive", 0, j.archive);
    }
    if (rmdir(j.target) != 0) {
      return err("failed to delete", errno, j.target);
    }
    return true;
  }
  return move_up(j, std::move(first), lost);
}

}  // namespace plix
