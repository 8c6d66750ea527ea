#pragma once

#include <cstddef>

#include "job/records.h"

namespace plix {

// Turns the output directory into the job's result and prints its path:
// several entries (or the wrapper's subdirectory marker) keep the
// directory, a single entry takes its place under a free name, an empty
// result is reported and removed. False after a report, with the output
// directory left for the caller to remove.
bool settle_output(const job& j);

// Tries variants 0 to count - 1 of the name from name to name_end, written
// into buffer behind its first prefix_length characters, as new homes for
// from. Returns i + 1 when the entry now lives under variant i, 0 when it
// was not moved.
int move_to_free_name(int count, const char* from, int kind, char* buffer,
                      std::size_t prefix_length, const char* name,
                      const char* name_end);

// One attempt to move from to to without replacing anything there:
// 1 moved, 0 try another name, -1 stop (reported).
int move_entry(const char* from, int kind, const char* to);

// Writes the result line on standard output.
void print_result(const char* path, int kind);

}  // namespace plix
