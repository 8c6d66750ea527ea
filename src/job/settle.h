#pragma once

#include "job/records.h"

namespace plix {

// Turns the output directory into the job's result and prints its path:
// several entries (or the wrapper's subdirectory marker) keep the
// directory, a single entry takes its place under a free name, an empty
// result is removed, and reported as "empty archive" when the wrapper run
// (extracted) succeeded. False after a report, with the output directory
// left for the caller to remove. lost tells that the result is settled
// but its line could not be written.
bool settle_output(const job& j, bool extracted, bool& lost);

}  // namespace plix
