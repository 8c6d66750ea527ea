#pragma once

#include <cstdint>

namespace plix {

// One row of an option table. A flag row points at a bool; a row with an
// argument points at a const char* that receives the next element of the
// argument vector. A row whose letter is '\0' ends the table.
struct option {
  char letter;
  std::int32_t has_argument;
  void* setting;
};

extern const option option_table[];

// The nine-line usage text, written with one write on a usage error.
extern const char usage_text[];
extern const unsigned long usage_text_length;

// Parses the options of a null-terminated argument vector (element 0 is
// skipped unread) into the table's settings. Returns where the operands
// begin (the terminating null when there are none), or null on a usage
// error; nothing is reported.
char** parse_options(char** arguments, const option* table);

}  // namespace plix
