#pragma once

#include <cstdint>

namespace plix {

struct extractor;

// One symbolic link placed in the output directory: the archive's own or an
// auxiliary file's. Each owned string is kept with pointers to its name part
// and its zero so that later steps copy pieces of it without measuring again.
// inode and ctime identify the link as made, so that a link the wrapper
// replaced, re-pointed or touched is never mistaken for ours.
struct staged_file {
  char* link;  // owned: target "/" name, extension part lower-cased
  char* link_name;
  char* link_end;
  char* source;       // owned: the link's contents
  char* source_name;  // the real file's name as spelled in its directory
  char* source_end;
  std::uint64_t inode;
  std::int64_t ctime;
  staged_file* next;
};

// The state of one archive's extraction, local to extract_archive. Until
// staging, files.link is null and files.link_name owns the effective name;
// afterwards the job owns the staged-file list instead.
struct job {
  char* archive;       // the operand, not owned
  char* archive_name;  // after its last "/"
  char* archive_end;
  char* target;       // owned: prefix, name variant, stem
  char* target_name;  // end of the prefix
  char* target_end;
  staged_file files;                 // the archive's own record heads the list
  const plix::extractor* extractor;  // the chosen wrapper, not owned
  std::int32_t stem_length;  // index of the dot that starts the extension
};

}  // namespace plix
