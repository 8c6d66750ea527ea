#include "registry/extractor.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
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

constexpr std::size_t kLongestMarker = sizeof "subdirectory" - 1;
constexpr std::size_t kProgram = sizeof "extract" - 1;

// at is where the marker's name goes in path, which ends in "extract" with
// room for the longest marker; relative is path's tail below dir_fd.
bool marker_exists(int dir_fd, const char* relative, char* at,
                   const char* marker, const char* path) {
  copy_end(at, marker);
  return path_kind_at(dir_fd, relative, true, path) > KIND_MISSING;
}

// Both markers of e, looked up from dir_fd (relative being e->path's tail
// below it), path restored afterwards.
void probe_markers(extractor* e, int dir_fd, const char* relative) {
  char* at = e->path + std::strlen(e->path) - kProgram;
  e->permissions = marker_exists(dir_fd, relative, at, "permissions", e->path);
  e->subdirectory =
      marker_exists(dir_fd, relative, at, "subdirectory", e->path);
  copy_end(at, "extract");
  e->probed = true;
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

// The texts a pattern stands for, where they are few: a pattern of plain
// text, escaped characters, bracket lists of plain characters, groups, "|"
// and "?" is a finite set of texts, each no longer than the pattern, and
// matching any of them at the end of a name is what the regex engine would
// do. Anything else, or more texts than this, goes to the engine.
constexpr int kMaxAlternatives = 64;
constexpr int kMaxDepth = 8;

struct alternatives {
  char* text[kMaxAlternatives];
  int count;
};

void clear(alternatives& set) {
  for (int i = 0; i < set.count; ++i) {
    std::free(set.text[i]);
  }
  set.count = 0;
}

bool add(alternatives& set, const char* head, const char* tail) {
  if (set.count == kMaxAlternatives) {
    return false;
  }
  char* text = must_alloc_chars(std::strlen(head) + std::strlen(tail) + 1);
  copy_end(copy_end(text, head), tail);
  set.text[set.count++] = text;
  return true;
}

// Every text of heads followed by every text of tails, into heads.
bool concatenate(alternatives& heads, const alternatives& tails) {
  alternatives joined{};
  bool ok = true;
  for (int h = 0; ok && h < heads.count; ++h) {
    for (int t = 0; ok && t < tails.count; ++t) {
      ok = add(joined, heads.text[h], tails.text[t]);
    }
  }
  clear(heads);
  heads = joined;
  return ok;
}

struct pattern_reader {
  const char* at;
  int depth;
};

bool read_alternation(pattern_reader& reader, alternatives& out);

// One character, bracket list or group.
bool read_atom(pattern_reader& reader, alternatives& out) {
  const char* c = reader.at;
  const char one[2] = { *c, '\0' };
  if (*c == '\\' && is_special(c[1])) {
    reader.at += 2;
    const char escaped[2] = { c[1], '\0' };
    return add(out, escaped, "");
  }
  if (is_plain(*c)) {
    ++reader.at;
    return add(out, one, "");
  }
  if (*c == '[') {
    // Plain characters only: no range, class or negation.
    const char* end = c + 1;
    while (is_plain_in_brackets(*end) && (*end != '-' || end[1] == ']')) {
      ++end;
    }
    if (end == c + 1 || *end != ']' || (end - c > 2 && c[1] == '-')) {
      return false;
    }
    for (const char* member = c + 1; member < end; ++member) {
      const char text[2] = { *member, '\0' };
      if (!add(out, text, "")) {
        return false;
      }
    }
    reader.at = end + 1;
    return true;
  }
  if (*c == '(' && reader.depth < kMaxDepth) {
    ++reader.at;
    ++reader.depth;
    const bool ok = read_alternation(reader, out) && *reader.at == ')';
    --reader.depth;
    ++reader.at;
    return ok;
  }
  return false;
}

// Atoms, each perhaps made optional by "?", up to "|", ")" or the end; at
// least one.
bool read_sequence(pattern_reader& reader, alternatives& out) {
  if (!add(out, "", "")) {
    return false;
  }
  const char* first = reader.at;
  while (*reader.at != '\0' && *reader.at != '|' && *reader.at != ')') {
    alternatives atom{};
    bool ok = read_atom(reader, atom);
    if (ok && *reader.at == '?') {
      ++reader.at;
      ok = add(atom, "", "");
    }
    // A second quantifier, or another kind, is the engine's to read.
    ok = ok &&
         (*reader.at == '\0' || std::strchr("?*+{", *reader.at) == nullptr) &&
         concatenate(out, atom);
    clear(atom);
    if (!ok) {
      return false;
    }
  }
  return reader.at != first;
}

bool read_alternation(pattern_reader& reader, alternatives& out) {
  for (;;) {
    alternatives branch{};
    bool ok = read_sequence(reader, branch);
    for (int i = 0; ok && i < branch.count; ++i) {
      ok = add(out, branch.text[i], "");
    }
    clear(branch);
    if (!ok) {
      return false;
    }
    if (*reader.at != '|') {
      return true;
    }
    ++reader.at;
  }
}

// Plain text and "|" alone, the common case, in one pass.
char* plain_alternatives(const char* pattern) {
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

void load_entry(const char* dir, std::size_t dir_length, int dir_fd,
                const char* name, unsigned char type) {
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
  copy_end(dollar, "extract");
  record->path = buffer;
  record->permissions = false;
  record->subdirectory = false;
  record->probed = false;
  // A wrapper that is a directory, or a link to one (how the bundled
  // wrappers share one program), is probed only when chosen; anything else
  // now, so that what is wrong with it is said at once.
  struct stat st;
  if (type != DT_DIR &&
      !(type == DT_LNK && fstatat(dir_fd, name, &st, 0) == 0 &&
        S_ISDIR(st.st_mode))) {
    probe_markers(record, dir_fd, open + 1);
  }
  record->next = extractors;
  extractors = record;
}

}  // namespace

char* literal_alternatives(const char* pattern) {
  char* plain = plain_alternatives(pattern);
  if (plain != nullptr) {
    return plain;
  }
  alternatives all{};
  pattern_reader reader{ pattern, 0 };
  char* list = nullptr;
  if (read_alternation(reader, all) && *reader.at == '\0') {
    std::size_t size = 1;
    bool empty = false;
    for (int i = 0; i < all.count; ++i) {
      size += std::strlen(all.text[i]) + 1;
      empty = empty || all.text[i][0] == '\0';
    }
    // The empty text would end the list; the regex engine takes it.
    if (!empty) {
      list = must_alloc_chars(size);
      char* out = list;
      for (int i = 0; i < all.count; ++i) {
        out = copy_end(out, all.text[i]) + 1;
      }
      *out = '\0';
    }
  }
  clear(all);
  return list;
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
      load_entry(dir, dir_length, dirfd(stream.get()), entry->d_name,
                 entry->d_type);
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
  extractor* chosen = nullptr;
  int stem_length = 0;
  for (extractor* e = extractors; e != nullptr; e = e->next) {
    const int dot = match_extension(e, name);
    if (dot <= 0 || (chosen != nullptr && dot >= stem_length)) {
      continue;
    }
    if (extension == nullptr || strcasecmp(extension, name + dot + 1) == 0) {
      chosen = e;
      stem_length = dot;
      if (extension != nullptr) {
        break;
      }
    }
  }
  if (chosen != nullptr && !chosen->probed) {
    probe_markers(chosen, AT_FDCWD, chosen->path);
  }
  return { chosen, stem_length };
}

}  // namespace plix
