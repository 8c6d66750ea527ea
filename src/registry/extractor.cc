#include "registry/extractor.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "util/alloc.h"
#include "util/diag.h"
#include "util/path.h"
#include "util/strbuild.h"

namespace plix {

extractor* extractors = nullptr;

namespace {

// The wrapper's program is started after the child has entered the output
// directory, where a relative wrapper directory would name something else.
owned_str absolute_dir(const char* dir) {
  if (dir[0] == '/') {
    return nullptr;
  }
  owned_str cwd(getcwd(nullptr, 0));
  if (cwd == nullptr) {
    return nullptr;
  }
  const std::size_t cwd_length = std::strlen(cwd.get());
  // Only the root directory itself ends in "/".
  const char* slash = cwd.get()[cwd_length - 1] == '/' ? "" : "/";
  char* path = must_alloc_chars(cwd_length + std::strlen(dir) + 2);
  copy_end(copy_end(copy_end(path, cwd.get()), slash), dir);
  return owned_str(path);
}

// Looked up from the open wrapper directory: a thousand wrappers make two
// thousand probes, and the walk down dir is most of each one's cost.
bool marker_exists(int dir_fd, const char* relative, char* at,
                   const char* marker, const char* path) {
  copy_end(at, marker);
  return path_kind_at(dir_fd, relative, true, path) > KIND_MISSING;
}

// The characters that are not plain text in an extended pattern.
bool is_special(char c) {
  return c != '\0' && std::strchr(".[]()*+?{}|^$\\", c) != nullptr;
}

// Only ASCII: a byte beyond it might be part of a character that the regex
// engine folds under some locale.
bool is_ascii(char c) {
  return c != '\0' && static_cast<unsigned char>(c) < 0x80;
}

bool is_plain(char c) {
  return is_ascii(c) && !is_special(c);
}

// Alone in brackets every character but these stands for itself; "[^]"
// would be a negation, "[[]" the start of a class.
bool is_plain_in_brackets(char c) {
  return is_ascii(c) && std::strchr("]^[\\", c) == nullptr;
}

char fold(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_folded(const char* a, const char* b, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (fold(a[i]) != fold(b[i])) {
      return false;
    }
  }
  return true;
}

// Start of the leftmost match of "(" alternatives ")$" in name: since every
// match ends at the end, that of the longest alternative the name ends in.
regoff_t literal_start(const char* literals, const char* name) {
  const std::size_t name_length = std::strlen(name);
  regoff_t start = -1;
  for (const char* text = literals; *text != '\0';) {
    const std::size_t length = std::strlen(text);
    const std::size_t at = name_length - length;
    if (length <= name_length && equal_folded(name + at, text, length) &&
        (start < 0 || static_cast<regoff_t>(at) < start)) {
      start = static_cast<regoff_t>(at);
    }
    text += length + 1;
  }
  return start;
}

void load_entry(const char* dir, std::size_t dir_length, int dir_fd,
                const char* name) {
  static constexpr std::size_t kLongestMarker = sizeof "subdirectory" - 1;
  auto* record = static_cast<extractor*>(must_alloc(sizeof(extractor)));
  char* buffer =
      must_alloc_chars(dir_length + std::strlen(name) + kLongestMarker + 3);
  char* open = copy_end(buffer, dir);
  char* close = copy_end(copy_end(open, "("), name);
  char* dollar = copy_end(close, ")$") - 1;
  // Plain text always compiles, so only the other patterns need regcomp
  // to be checked.
  record->literals = literal_alternatives(name);
  if (record->literals == nullptr &&
      regcomp(&record->regex, open, REG_EXTENDED | REG_ICASE) != 0) {
    err("failed to compile regular expression", 0, open);
    std::free(buffer);
    std::free(record);
    return;
  }
  *open = '/';
  *close = '/';
  const char* relative = open + 1;
  record->permissions =
      marker_exists(dir_fd, relative, dollar, "permissions", buffer);
  record->subdirectory =
      marker_exists(dir_fd, relative, dollar, "subdirectory", buffer);
  copy_end(dollar, "extract");
  record->path = buffer;
  record->next = extractors;
  extractors = record;
}

}  // namespace

char* literal_alternatives(const char* pattern) {
  // Escapes only shorten the text; each "|" and the end become a zero.
  char* list = must_alloc_chars(std::strlen(pattern) + 2);
  char* out = list;
  const char* text = out;
  for (const char* c = pattern;; ++c) {
    if (*c == '|' || *c == '\0') {
      if (out == text) {  // an empty alternative
        break;
      }
      *out++ = '\0';
      text = out;
      if (*c == '\0') {
        *out = '\0';
        return list;
      }
    } else if (*c == '\\' && is_special(c[1])) {
      *out++ = *++c;
    } else if (*c == '[' && is_plain_in_brackets(c[1]) && c[2] == ']') {
      *out++ = c[1];
      c += 2;
    } else if (is_plain(*c)) {
      *out++ = *c;
    } else {
      break;
    }
  }
  std::free(list);
  return nullptr;
}

void load_extractors(const char* dir) {
  const auto resolved = absolute_dir(dir);
  if (resolved != nullptr) {
    dir = resolved.get();
  }
  dir_ptr stream(opendir(dir));
  if (stream == nullptr) {
    return;
  }
  const std::size_t dir_length = std::strlen(dir);
  while (const dirent* entry = readdir(stream.get())) {
    if (std::strcmp(entry->d_name, ".") != 0 &&
        std::strcmp(entry->d_name, "..") != 0) {
      load_entry(dir, dir_length, dirfd(stream.get()), entry->d_name);
    }
  }
}

int match_extension(const extractor* e, const char* name) {
  regoff_t start = -1;
  if (e->literals != nullptr) {
    start = literal_start(e->literals, name);
  } else {
    regmatch_t match;
    if (regexec(&e->regex, name, 1, &match, 0) == 0) {
      start = match.rm_so;
    }
  }
  if (start <= 0 || name[start - 1] != '.') {
    return -1;
  }
  return static_cast<int>(start - 1);
}

extractor_choice choose_extractor(const char* name, const char* extension) {
  extractor_choice choice{ nullptr, 0 };
  for (const extractor* e = extractors; e != nullptr; e = e->next) {
    const int dot = match_extension(e, name);
    if (dot <= 0 || (choice.wrapper != nullptr && dot >= choice.stem_length)) {
      continue;
    }
    if (extension == nullptr) {
      choice = { e, dot };
    } else if (strcasecmp(extension, name + dot + 1) == 0) {
      return { e, dot };
    }
  }
  return choice;
}

}  // namespace plix
