#include "registry/types.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "registry/extractor.h"
#include "util/diag.h"
#include "util/mime.h"
#include "util/strbuild.h"

namespace plix {

namespace {

// How well a line fits the file, best first.
constexpr int RANK_STREAM_AND_INSIDE = 0;
constexpr int RANK_INSIDE = 1;
constexpr int RANK_STREAM = 2;
constexpr int RANK_NONE = 3;

constexpr int MAX_FIELDS = 3;

struct field {
  const char* start;
  std::size_t length;
};

bool field_is(const field& f, const char* text) {
  return std::strlen(text) == f.length &&
         strncasecmp(f.start, text, f.length) == 0;
}

struct fd_guard {
  int fd;
  ~fd_guard() {
    if (fd >= 0) {
      close(fd);
    }
  }
};

// The file's contents, zero-terminated; null when there is no such file,
// and after a report when it cannot be read. Wrappers without a types file
// are the rule, so a missing one is no news. A FIFO must not block the run.
owned_str read_types_file(const char* path) {
  const fd_guard file{ open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) };
  if (file.fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      err("failed to open file", errno, path);
    }
    return nullptr;
  }
  struct stat st;
  if (fstat(file.fd, &st) != 0) {
    err("failed to get information", errno, path);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    err("not a regular file", 0, path);
    return nullptr;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  owned_str text(must_alloc_chars(size + 1));
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = read(file.fd, text.get() + got, size - got);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      err("failed to read file", errno, path);
      return nullptr;
    }
    if (n == 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  text.get()[got] = '\0';
  return text;
}

// Splits one line into blank-separated fields; the count, or MAX_FIELDS + 1
// when there are more.
int split_fields(const char* line, const char* end, field* fields) {
  int count = 0;
  for (const char* p = line; p < end;) {
    if (*p == ' ' || *p == '\t' || *p == '\r') {
      ++p;
      continue;
    }
    const char* start = p;
    while (p < end && *p != ' ' && *p != '\t' && *p != '\r') {
      ++p;
    }
    if (count == MAX_FIELDS) {
      return MAX_FIELDS + 1;
    }
    fields[count++] = { start, static_cast<std::size_t>(p - start) };
  }
  return count;
}

// The rank of one line for the file, and in ext the extension it names.
int rank_line(const char* line, const char* end, const char* outer,
              const char* inner, field& ext) {
  field f[MAX_FIELDS];
  const int count = split_fields(line, end, f);
  if (count < 2 || count > MAX_FIELDS || f[0].start[0] == '#') {
    return RANK_NONE;
  }
  ext = f[count - 1];
  // The extension becomes part of a file name in the output directory.
  if (std::memchr(ext.start, '/', ext.length) != nullptr) {
    return RANK_NONE;
  }
  const bool compressed = std::strcmp(outer, inner) != 0;
  if (count == 3) {
    return compressed && field_is(f[0], outer) && field_is(f[1], inner)
               ? RANK_STREAM_AND_INSIDE
               : RANK_NONE;
  }
  if (compressed && field_is(f[0], inner)) {
    return RANK_INSIDE;
  }
  return field_is(f[0], outer) ? RANK_STREAM : RANK_NONE;
}

// The types file beside the wrapper's "extract".
owned_str types_path(const extractor* e) {
  static constexpr std::size_t kProgram = sizeof "extract" - 1;
  const std::size_t dir_length = std::strlen(e->path) - kProgram;
  char* path = must_alloc_chars(dir_length + sizeof "types");
  copy_end(copy_max(dir_length, path, e->path), "types");
  return owned_str(path);
}

}  // namespace

owned_str declared_extension_for(const char* outer, const char* inner) {
  int best = RANK_NONE;
  owned_str chosen;
  for (const extractor* e = extractors;
       e != nullptr && best > RANK_STREAM_AND_INSIDE; e = e->next) {
    const owned_str text = read_types_file(types_path(e).get());
    if (text == nullptr) {
      continue;
    }
    for (const char* line = text.get(); *line != '\0';) {
      const char* end = std::strchr(line, '\n');
      if (end == nullptr) {
        end = line + std::strlen(line);
      }
      field ext{};
      const int rank = rank_line(line, end, outer, inner, ext);
      if (rank < best) {
        best = rank;
        chosen.reset(must_alloc_chars(ext.length + 1));
        copy_max(ext.length, chosen.get(), ext.start);
      }
      line = *end == '\0' ? end : end + 1;
    }
  }
  return chosen;
}

owned_str declared_extension(const char* path) {
  owned_str outer;
  owned_str inner;
  if (!mime_types(path, outer, inner)) {
    return nullptr;
  }
  return declared_extension_for(outer.get(), inner.get());
}

}  // namespace plix
