// Writes a deterministic set of files for the benchmark workloads.
//
//   gen DIR FILES BYTES SEED RANDOM_EVERY SUBDIRS
//
// FILES files of about BYTES / FILES bytes each (between half and one and a
// half times that) go into DIR, spread over SUBDIRS subdirectories when
// SUBDIRS is not 0. They are lines of words drawn from a small vocabulary,
// which compress about as well as source code or logs do, except that every
// RANDOM_EVERY-th file (none when 0) holds incompressible bytes. The same
// arguments always give the same bytes.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::uint64_t state;

std::uint64_t next_random() {
  // xorshift64*: fast, and the same on every machine.
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * 2685821657736338717ULL;
}

constexpr const char* kWords[] = {
  "archive", "extract", "wrapper", "directory", "stem",   "volume", "link",
  "status",  "error",   "result",  "plain",     "record", "the",    "a",
  "of",      "to",      "and",     "in",        "is",     "for",    "return",
  "false",   "true",    "if",      "while",     "const",  "char",   "size",
  "buffer",  "path",    "name",    "entry",     "child",  "parent", "process",
  "wait",    "0",       "1",       "42",        "1024",   "{",      "}",
};
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];

bool make_dir(const char* path) {
  if (mkdir(path, 0777) == 0 || errno == EEXIST) {
    return true;
  }
  std::perror(path);
  return false;
}

void fill_text(char* buffer, std::size_t size) {
  std::size_t at = 0;
  std::size_t line = 0;
  while (at < size) {
    const char* word = kWords[next_random() % kWordCount];
    for (; *word != '\0' && at < size; ++word, ++at, ++line) {
      buffer[at] = *word;
    }
    if (at < size) {
      buffer[at++] = line > 64 ? '\n' : ' ';
      line = line > 64 ? 0 : line + 1;
    }
  }
}

void fill_random(char* buffer, std::size_t size) {
  for (std::size_t at = 0; at < size; ++at) {
    buffer[at] = static_cast<char>(next_random() >> 56);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fputs("usage: gen DIR FILES BYTES SEED RANDOM_EVERY SUBDIRS\n",
               stderr);
    return 2;
  }
  const char* dir = argv[1];
  const long files = std::atol(argv[2]);
  const long long bytes = std::atoll(argv[3]);
  state = std::strtoull(argv[4], nullptr, 10) * 2 + 1;
  const long random_every = std::atol(argv[5]);
  const long subdirs = std::atol(argv[6]);
  if (files <= 0 || bytes < files || !make_dir(dir)) {
    return 1;
  }
  const std::size_t mean = static_cast<std::size_t>(bytes / files);
  char* buffer = static_cast<char*>(std::malloc(mean * 2 + 1));
  char path[4096];
  for (long i = 0; i < files; ++i) {
    if (subdirs > 0) {
      std::snprintf(path, sizeof path, "%s/d%03ld", dir, i % subdirs);
      if (!make_dir(path)) {
        return 1;
      }
      std::snprintf(path, sizeof path, "%s/d%03ld/f%05ld.txt", dir, i % subdirs,
                    i);
    } else {
      std::snprintf(path, sizeof path, "%s/f%ld.txt", dir, i);
    }
    const std::size_t size = mean / 2 + next_random() % (mean + 1);
    const bool random = random_every > 0 && i % random_every == 0;
    if (random) {
      fill_random(buffer, size);
    } else {
      fill_text(buffer, size);
    }
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr || std::fwrite(buffer, 1, size, out) != size ||
        std::fclose(out) != 0) {
      std::perror(path);
      return 1;
    }
  }
  std::free(buffer);
  return 0;
}
