#pragma once

#include <cstddef>

namespace plix {

// The builders write into a buffer the caller has sized exactly and return
// the position of the zero they wrote, so that the next piece of a chain
// starts there. Each source byte is read before its place is written, so
// dst may equal src.

// Copies src with its zero.
char* copy_end(char* dst, const char* src);

// Copies at most n characters of src, then always a zero.
char* copy_max(std::size_t n, char* dst, const char* src);

// Copies src through fn (such as tolower) byte by byte until fn yields a zero.
char* copy_mapped(int (*fn)(int), char* dst, const char* src);

// Writes value in decimal digits, then a zero; room for 21 bytes will do.
char* copy_decimal(char* dst, unsigned long long value);

}  // namespace plix
