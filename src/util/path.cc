#include "util/path.h"

#include <sys/stat.h>

#include <cerrno>

#include "util/diag.h"

namespace plix {

int path_kind(bool follow, const char* path) {
  struct stat st;
  if ((follow ? stat(path, &st) : lstat(path, &st)) == 0) {
    return S_ISDIR(st.st_mode) ? KIND_DIRECTORY : KIND_OTHER;
  }
  if (errno == ENOENT) {
    return KIND_MISSING;
  }
  err("failed to get information", errno, path);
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
      parts.name = parts.end + 1;
    }
  }
  return parts;
}

}  // namespace plix
