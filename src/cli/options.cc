/*
 * Turns the leading options of an argument vector into program settings. The parser looks up each
 * letter in a table and writes through the row's pointer at once, so settings made before a usage
 * error stay made. Parsing ends at the first operand; later elements are operands even when they
 * start with a hyphen.
 */
#include "cli/options.h"

#include "util/settings.h"

namespace plix {

// clang-format off
const option option_table[] = {
  { 'a', 0, &opt_absolute },
  { 'c', 0, &opt_cleanup },
  { 'e', 1, &opt_extension },
  { 'u', 0, &opt_unlink },
  { 'v', 0, &opt_verbose },
  { '\0', 0, nullptr },
};
// clang-format on

const char usage_text[] =
    "plix file extraction framework " PLIX_VERSION " <" PLIX_HOMEPAGE
    ">\n"
    "\n"
    "USAGE: plix [option...] archive...\n"
    "\n"
    "OPTIONS: -a      absolute (extract in archive's directory)\n"
    "         -c      clean up partial contents if extraction fails\n"
    "         -e ext  act as if archive's longest extension was .ext\n"
    "         -u      unlink archive and auxiliary files if successful\n"
    "         -v      verbose\n";
// Leaves out the terminating zero, which must not be written with the text.
const unsigned long usage_text_length = sizeof usage_text - 1;

namespace {

// Looks for the letter from row on; null when no further row has it.
const option* find_row(const option* row, char letter) {
  for (; row->letter != '\0'; ++row) {
    if (row->letter == letter) {
      return row;
    }
  }
  return nullptr;
}

}  // namespace

char** parse_options(char** arguments, const option* table) {
  if (arguments[0] == nullptr) {
    return arguments;
  }
  char** current = arguments + 1;
  while (*current != nullptr) {
    const char* element = *current;
    if (element[0] != '-' || element[1] == '\0') {
      return current;
    }
    // Only a bare "--" ends the options; "--x" goes on to the letter loop, where option_table has
    // no row for '-'.
    if (element[1] == '-' && element[2] == '\0') {
      return current + 1;
    }
    char** next = current + 1;
    for (const char* letter = element + 1; *letter != '\0'; ++letter) {
      const option* row = find_row(table, *letter);
      // A row that cannot take its argument passes the letter to a later row with the same letter.
      // In option_table 'e' has one row, so "-ve zip" or a second -e is a usage error.
      for (;;) {
        if (row == nullptr) {
          return nullptr;
        }
        if (row->has_argument == 0) {
          *static_cast<bool*>(row->setting) = true;
          break;
        }
        const char** value = static_cast<const char**>(row->setting);
        // An argument must stand alone after its letter, once, and exist.
        if (letter == element + 1 && letter[1] == '\0' && *value == nullptr &&
            *next != nullptr) {
          *value = *next;
          // Steps over the value, so in "-e -v" the "-v" is the extension and not a flag.
          ++next;
          break;
        }
        row = find_row(row + 1, *letter);
      }
    }
    current = next;
  }
  return current;
}

}  // namespace plix
