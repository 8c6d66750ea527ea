#pragma once

namespace plix {

// Filled once by parse_options, read-only afterwards. They sit at the bottom
// of the layering so that the registry and the job read them without
// depending on the command line.
extern bool opt_absolute;          // -a: output beside the archive
extern bool opt_cleanup;           // -c: remove a failed extraction's output
extern const char* opt_extension;  // -e ext: argument vector element, or null
extern bool opt_unlink;            // -u: unlink the archive files on success
extern bool opt_verbose;           // -v: define Verbose for the children

}  // namespace plix
