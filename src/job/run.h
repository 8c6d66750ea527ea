#pragma once

namespace plix {

// Child routine for run_child; argument is the job. Enters the output
// directory, defines Name as the stem and replaces the child with the
// wrapper's "extract", given "./" and the archive's link name. Never returns.
[[noreturn]] void run_extractor(void* argument);

}  // namespace plix
