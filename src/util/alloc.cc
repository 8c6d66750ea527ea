/*
 * Ends the process through fatal when malloc yields null, so callers use the block unchecked.
 */
#include "util/alloc.h"

#include <cerrno>
#include <cstdlib>

#include "util/diag.h"

namespace plix {

void* must_alloc(std::size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) {
    fatal("failed to allocate memory", errno, nullptr);
  }
  return block;
}

}  // namespace plix
