#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace plix {

// malloc that never returns null: exhaustion is fatal.
void* must_alloc(std::size_t size);

// An exactly sized character buffer from must_alloc.
inline char* must_alloc_chars(std::size_t size) {
  return static_cast<char*>(must_alloc(size));
}

struct free_deleter {
  void operator()(void* block) const { std::free(block); }
};
// A heap string freed on every path out of its scope.
using owned_str = std::unique_ptr<char, free_deleter>;

}  // namespace plix
