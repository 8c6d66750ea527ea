/*
 * Looks up, opens and splits paths, with errors reported here and passed on in the result.
 */
#include "util/path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "util/diag.h"

namespace plix {

int path_kind(bool follow, const char* path) {
  return path_kind_at(AT_FDCWD, path, follow, path);
}

int path_kind_at(int dir_fd, const char* relative, bool follow,
                 const char* shown) {
  struct stat st;
  if (fstatat(dir_fd, relative, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0) {
    return S_ISDIR(st.st_mode) ? KIND_DIRECTORY : KIND_OTHER;
  }
  // Only ENOENT counts as missing; a path leading through a plain file (ENOTDIR) is reported as an
  // error.
  if (errno == ENOENT) {
    return KIND_MISSING;
  }
  err("failed to get information", errno, shown);
  return KIND_ERROR;
}

DIR* opendir_reporting(const char* path) {
  DIR* dir = opendir(path);
  if (dir == nullptr) {
    err("failed to open directory", errno, path);
  }
  return dir;
}

path_parts split_path(char* path) {
  path_parts parts{ path, path, path };
  for (; *parts.end != '\0'; ++parts.end) {
    if (*parts.end == '/') {
      // For "a/b" name ends up at "b"; without a slash it stays at start, after a trailing one it
      // equals end.
      parts.name = parts.end + 1;
    }
  }
  return parts;
}

}  // namespace plix
