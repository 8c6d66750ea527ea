#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/alloc.h"

namespace plix_fuzz {

// The input cut at each zero byte into strings, each in a heap block of
// exactly its length plus one, so that AddressSanitizer sees a read past any
// terminating zero. Empty input gives no piece; "a" one; "a\0" two.
inline std::vector<plix::owned_str> split_pieces(const std::uint8_t* data,
                                                 std::size_t size) {
  std::vector<plix::owned_str> pieces;
  if (size == 0) {
    return pieces;
  }
  const std::uint8_t* end = data + size;
  for (const std::uint8_t* start = data;;) {
    const std::uint8_t* stop = start;
    while (stop != end && *stop != 0) {
      ++stop;
    }
    const std::size_t length = stop - start;
    char* copy = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(copy, start, length);
    copy[length] = '\0';
    pieces.emplace_back(copy);
    if (stop == end) {
      return pieces;
    }
    start = stop + 1;
  }
}

// A finding: abort, so that libFuzzer keeps the input as a crash artifact.
[[noreturn]] inline void fail(const char* what) {
  const std::size_t length = std::strlen(what);
  ssize_t ignored = write(2, what, length);
  ignored = write(2, "\n", 1);
  (void)ignored;
  std::abort();
}

inline void check(bool condition, const char* what) {
  if (!condition) {
    fail(what);
  }
}

}  // namespace plix_fuzz
