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

bool marker_exists(char* at, const char* marker, const char* path) {
  copy_end(at, marker);
  return path_kind(true, path) > KIND_MISSING;
}

void load_entry(const char* dir, std::size_t dir_length, const char* name) {
  static constexpr std::size_t kLongestMarker = sizeof "subdirectory" - 1;
  auto* record = static_cast<extractor*>(must_alloc(sizeof(extractor)));
  char* buffer =
      must_alloc_chars(dir_length + std::strlen(name) + kLongestMarker + 3);
  char* open = copy_end(buffer, dir);
  char* close = copy_end(copy_end(open, "("), name);
  char* dollar = copy_end(close, ")$") - 1;
  if (regcomp(&record->regex, open, REG_EXTENDED | REG_ICASE) != 0) {
    err("failed to compile regular expression", 0, open);
    std::free(buffer);
    std::free(record);
    return;
  }
  *open = '/';
  *close = '/';
  record->permissions = marker_exists(dollar, "permissions", buffer);
  record->subdirectory = marker_exists(dollar, "subdirectory", buffer);
  copy_end(dollar, "extract");
  record->path = buffer;
  record->next = extractors;
  extractors = record;
}

}  // namespace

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
      load_entry(dir, dir_length, entry->d_name);
    }
  }
}

int match_extension(const extractor* e, const char* name) {
  regmatch_t match;
  if (regexec(&e->regex, name, 1, &match, 0) != 0) {
    return -1;
  }
  const regoff_t start = match.rm_so;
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
