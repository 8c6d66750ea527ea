#include "util/alloc.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace plix {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define PLIX_UNIT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLIX_UNIT_ASAN 1
#endif
#endif

// Exhaustion ends the process at once with status 1: no caller ever sees a
// null block.
TEST(MustAllocDeathTest, ExhaustionIsFatal) {
#ifdef PLIX_UNIT_ASAN
  GTEST_SKIP() << "needs the C library's malloc (AddressSanitizer replaces it)";
#else
  EXPECT_EXIT(must_alloc(SIZE_MAX), ::testing::ExitedWithCode(1),
              "^plix: failed to allocate memory "
              "\\(Cannot allocate memory\\)\n$");
#endif
}

}  // namespace
}  // namespace plix
