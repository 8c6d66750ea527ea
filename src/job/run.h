#pragma once

#include "job/records.h"

namespace plix {

// Child routine for run_child; argument is the job. Enters the output
// directory, defines Name as the stem and replaces the child with the
// wrapper's "extract", given "./" and the archive's link name. Never returns.
[[noreturn]] void run_extractor(void* argument);

// Runs the wrapper in the staged output directory and waits for it,
// passing on SIGTERM and SIGHUP, with a progress line on a terminal for a
// long run. True when it extracted the archive; false after "could not
// extract archive", or without a word when an interrupt came before it
// could start. A run that an interrupt reached has failed, whatever its
// status: the wrapper may not have seen every member through.
bool run_wrapper(job& j);

}  // namespace plix
