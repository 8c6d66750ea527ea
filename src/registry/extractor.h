#pragma once

#include <regex.h>

namespace plix {

struct job;

// One installed wrapper. The list is built at start-up, newest first, and
// lives until exit.
struct extractor {
  regex_t regex;      // "(" entry name ")$", extended, case ignored
  char* path;         // the wrapper's "extract" program
  bool permissions;   // marker: normalise permissions of the result
  bool subdirectory;  // marker: the output directory is always the result
  extractor* next;
};

extern extractor* extractors;

// Puts the wrappers of dir at the front of the list. A directory that
// cannot be opened adds nothing and says nothing; an entry whose pattern
// does not compile is reported and skipped. A relative dir is resolved
// against the working directory now, since wrappers run elsewhere.
void load_extractors(const char* dir);

// Index of the dot in front of the extension the wrapper accepts at the end
// of name, or -1. A match must start right after a dot that is not the
// name's first character.
int match_extension(const extractor* extractor, const char* name);

// Chooses the wrapper for the effective name in job.files.link_name: the
// longest extension wins (ties to the head of the list), or under -e the
// first whose extension is exactly the -e text. Leaves job.extractor null
// when none matches.
void find_extractor(job& j);

}  // namespace plix
