#pragma once

#include "util/alloc.h"

namespace plix {

// The extension to act as for the file at path, chosen by its content: the
// MIME types libmagic gives it, looked up in the "types" files of the
// wrappers. A line there names a type and the extension, or for a
// compressed stream its type, the type inside and the extension. A line for
// the stream and what it holds wins over one for the type inside alone,
// which wins over one for the stream's own type; among lines of one kind the
// wrapper nearer the head of the list wins. Null when libmagic is missing or
// no wrapper declares the file's types; an unreadable types file is
// reported and passed over.
owned_str declared_extension(const char* path);

// The same lookup for types already known; inner equals outer for a file
// that is not a compressed stream.
owned_str declared_extension_for(const char* outer, const char* inner);

}  // namespace plix
