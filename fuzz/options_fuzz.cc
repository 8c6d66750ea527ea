// Random argument vectors through the option parser, compared with the
// parsing rules written out a second time, plainly, below.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/options.h"
#include "fuzz/pieces.h"
#include "util/settings.h"

namespace {

using plix_fuzz::check;

struct outcome {
  std::size_t operands;  // index of the first operand; 0 for a usage error
  bool absolute, cleanup, unlink, verbose;
  std::size_t extension;  // index of the -e value, 0 when none
};

// argv[0] is the program's name; count elements follow it.
outcome expected(char* const* argv, std::size_t count) {
  outcome o{};
  std::size_t i = 1;
  while (i <= count) {
    const char* element = argv[i];
    if (element[0] != '-' || std::strcmp(element, "-") == 0) {
      o.operands = i;
      return o;
    }
    if (std::strcmp(element, "--") == 0) {
      o.operands = i + 1;
      return o;
    }
    std::size_t next = i + 1;
    const std::size_t length = std::strlen(element);
    for (std::size_t p = 1; p < length; ++p) {
      switch (element[p]) {
      case 'a':
        o.absolute = true;
        break;
      case 'c':
        o.cleanup = true;
        break;
      case 'u':
        o.unlink = true;
        break;
      case 'v':
        o.verbose = true;
        break;
      case 'e':
        if (p != 1 || length != 2 || o.extension != 0 || next > count) {
          return outcome{};
        }
        o.extension = next++;
        break;
      default:
        return outcome{};
      }
    }
    i = next;
  }
  o.operands = count + 1;
  return o;
}

void reset_settings() {
  plix::opt_absolute = plix::opt_cleanup = false;
  plix::opt_unlink = plix::opt_verbose = false;
  plix::opt_extension = nullptr;
}

char program[] = "plix";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::vector<plix::owned_str> pieces = plix_fuzz::split_pieces(data, size);
  const std::size_t count = pieces.size();
  // Exactly sized, so that reading past the terminating null is caught.
  auto** argv = static_cast<char**>(std::malloc((count + 2) * sizeof(char*)));
  argv[0] = program;
  for (std::size_t i = 0; i < count; ++i) {
    argv[i + 1] = pieces[i].get();
  }
  argv[count + 1] = nullptr;

  reset_settings();
  char** result = plix::parse_options(argv, plix::option_table);
  const outcome want = expected(argv, count);
  if (want.operands == 0) {
    check(result == nullptr, "a usage error was accepted");
  } else {
    check(result == argv + want.operands, "operands start elsewhere");
    check(plix::opt_absolute == want.absolute, "-a setting differs");
    check(plix::opt_cleanup == want.cleanup, "-c setting differs");
    check(plix::opt_unlink == want.unlink, "-u setting differs");
    check(plix::opt_verbose == want.verbose, "-v setting differs");
    // The value is the element itself, never a copy.
    check(plix::opt_extension ==
              (want.extension == 0 ? nullptr : argv[want.extension]),
          "-e value differs");
  }

  // A vector without even the program's name is read no further.
  if (count == 0) {
    argv[0] = nullptr;
    reset_settings();
    check(plix::parse_options(argv, plix::option_table) == argv,
          "an empty vector is not one without operands");
  }
  std::free(argv);
  reset_settings();
  return 0;
}
