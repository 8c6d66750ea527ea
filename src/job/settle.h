#pragma once

#include "job/records.h"

namespace plix {

// Turns the output directory into the job's result and prints its path:
// several entries (or the wrapper's subdirectory marker) keep the
// directory, a single entry takes its place under a free name, an empty
// result is reported and removed. False after a report, with the output
// directory left for the caller to remove.
bool settle_output(const job& j);

}  // namespace plix
