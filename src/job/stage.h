#pragma once

#include "job/records.h"

namespace plix {

// Links the archive and its auxiliary files into the new output directory
// and records each link's identity. Takes over the effective-name buffer in
// every case. False after a report; links made so far stay for the caller's
// removal of the whole directory.
bool stage_files(job& j);

// Removes each link that is still exactly as staged; anything the wrapper
// deleted, replaced, re-pointed or touched is left as its work. False when
// something was reported.
bool unstage_files(const job& j);

}  // namespace plix
