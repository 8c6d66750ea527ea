#pragma once

#include "util/alloc.h"

namespace plix {

// The MIME types libmagic gives the file at path (a symbolic link followed):
// outer for the file itself and inner for what a compressed stream holds,
// which is outer again for anything else. libmagic is loaded on the first
// call and kept until exit, so that a run that never asks does not load it.
// False when it is not installed or cannot tell; nothing is reported.
bool mime_types(const char* path, owned_str& outer, owned_str& inner);

}  // namespace plix
