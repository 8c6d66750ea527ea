/*
 * Appends text to a caller's buffer in plain byte loops that check no capacity.
 */
#include "util/strbuild.h"

namespace plix {

char* copy_end(char* dst, const char* src) {
  while ((*dst = *src) != '\0') {
    ++dst;
    ++src;
  }
  return dst;
}

char* copy_max(std::size_t n, char* dst, const char* src) {
  for (; n > 0; --n) {
    if ((*dst = *src) == '\0') {
      return dst;
    }
    ++dst;
    ++src;
  }
  *dst = '\0';
  return dst;
}

char* copy_mapped(int (*fn)(int), char* dst, const char* src) {
  while ((*dst = static_cast<char>(fn(static_cast<unsigned char>(*src)))) !=
         '\0') {
    ++dst;
    ++src;
  }
  return dst;
}

// The remainders come lowest digit first, so they are stored and copied out backwards: 120 is
// stored as 0, 2, 1. The do loop runs once even for 0, which gives "0".
char* copy_decimal(char* dst, unsigned long long value) {
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) {
    *dst++ = digits[--n];
  }
  *dst = '\0';
  return dst;
}

}  // namespace plix
