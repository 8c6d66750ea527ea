/*
 * Gives each option variable the value it has when its option is absent.
 */
#include "util/settings.h"

namespace plix {

bool opt_absolute = false;
bool opt_cleanup = false;
const char* opt_extension = nullptr;
bool opt_unlink = false;
bool opt_verbose = false;

}  // namespace plix
