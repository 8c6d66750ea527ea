#pragma once

#include <dirent.h>

#include <memory>

namespace plix {

// Results of path_kind. The order matters: a path exists when its kind is
// greater than KIND_MISSING.
constexpr int KIND_ERROR = 0;    // probe failed and was reported
constexpr int KIND_MISSING = 1;  // ENOENT, not reported
constexpr int KIND_DIRECTORY = 2;
constexpr int KIND_OTHER = 3;  // anything else, a link when not followed

// Three pointers into one zero-terminated string: where it starts, where the
// part after its last "/" starts, and its zero. Records keep their owned
// strings in this shape so that a tail can be rewritten in place.
struct path_parts {
  char* start;
  char* name;
  char* end;
};

// stat (follow) or lstat of path; KIND_ERROR after reporting
// "failed to get information".
int path_kind(bool follow, const char* path);

// path_kind of relative looked up from the directory dir_fd, reported as
// shown (the same file's full path).
int path_kind_at(int dir_fd, const char* relative, bool follow,
                 const char* shown);

// opendir; null after reporting "failed to open directory".
DIR* opendir_reporting(const char* path);

// Splits path at its last "/". Allocates nothing.
path_parts split_path(char* path);

struct dir_closer {
  void operator()(DIR* dir) const { closedir(dir); }
};
// A directory stream closed on every path out of its scope.
using dir_ptr = std::unique_ptr<DIR, dir_closer>;

}  // namespace plix
