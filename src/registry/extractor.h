#pragma once

#include <regex.h>

#include <cstdint>

namespace plix {

// One installed wrapper. The list is built at start-up, newest first, and
// lives until exit. The markers of a wrapper directory are looked up once,
// when it is first chosen: at start-up a thousand wrappers would cost two
// thousand lookups, most of the registry's time. An entry that is not a
// directory has them looked up at start-up, where the failure is reported.
struct extractor {
  regex_t regex;      // "(" entry name ")$", extended, case ignored
  char* literals;     // plain-text pattern: see below; regex is then unused
  char* path;         // the wrapper's "extract" program
  bool permissions;   // marker: normalise permissions of the result
  bool subdirectory;  // marker: the output directory is always the result
  bool probed;        // the two markers have been looked up
  extractor* next;
};

extern extractor* extractors;

// Puts the wrappers of dir at the front of the list. A directory that
// cannot be opened adds nothing and says nothing; an entry whose pattern
// does not compile is reported and skipped. A relative dir is resolved
// against the working directory now, since wrappers run elsewhere.
void load_extractors(const char* dir);

// A pattern made only of plain text and "|" is kept as its alternatives,
// each followed by a zero, the list ended by an empty one ("tgz\0taz\0\0"),
// and matched without the regex engine. Null for every other pattern.
char* literal_alternatives(const char* pattern);

// Index of the dot in front of the extension the wrapper accepts at the end
// of name, or -1. A match must start right after a dot that is not the
// name's first character.
int match_extension(const extractor* extractor, const char* name);

// The wrapper chosen for a name and where the extension it accepts begins.
struct extractor_choice {
  const extractor* wrapper;  // null when no wrapper accepts the name; its
                             // markers looked up
  std::int32_t stem_length;  // index of the extension's dot; 0 without one
};

// Chooses the wrapper for an effective name: the longest extension wins
// (ties to the head of the list), or with an extension (the -e text) the
// first whose extension is exactly that text.
extractor_choice choose_extractor(const char* name, const char* extension);

}  // namespace plix
