// Wrapper matching over random names and patterns: match_extension for each
// compiled pattern, the plain-text ones also against the regex engine, then
// choose_extractor over the list, compared with the choice rule written out
// a second time below.
//
// Input: one control byte (bits 0-1: one to four patterns; bit 2: -e), then,
// separated by zero bytes, the name, the -e value when bit 2 is set, and the
// patterns, each an entry name as it would stand in a wrapper directory.
#include <regex.h>
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/pieces.h"
#include "registry/extractor.h"
#include "util/settings.h"
#include "util/strbuild.h"

namespace {

using plix_fuzz::check;

// The C library's regcomp copies the subexpression of every "+" and of
// every counted repetition, so that stacked ones multiply its size ("a" and
// twenty "+" take a gigabyte; "(a{99}){99}" more), and back-references make
// its matching exponential. Those are costs of the regex engine, not of
// plix, and no extension pattern needs them: such patterns are left out.
bool affordable(const char* pattern) {
  int pluses = 0;
  int bounds = 0;
  int digits = 0;  // inside the braces of a bound
  bool in_bound = false;
  for (const char* c = pattern; *c != '\0'; ++c) {
    if (*c == '\\' && c[1] >= '1' && c[1] <= '9') {
      return false;
    }
    if (*c == '+' && ++pluses > 4) {
      return false;
    }
    if (*c == '{') {
      in_bound = true;
      digits = 0;
      if (++bounds > 1) {
        return false;
      }
    } else if (*c == '}') {
      in_bound = false;
    } else if (in_bound && *c >= '0' && *c <= '9' && ++digits > 2) {
      return false;
    }
  }
  return true;
}

// Compiled as a wrapper directory's entry is: "(" name ")$", extended syntax,
// case ignored, and kept as plain text where the registry would keep it so;
// the compiled form stays beside it as the reference. False when the
// pattern does not compile.
bool compile(plix::extractor& e, const char* pattern) {
  auto* text = static_cast<char*>(std::malloc(std::strlen(pattern) + 4));
  plix::copy_end(plix::copy_end(plix::copy_end(text, "("), pattern), ")$");
  const bool ok = regcomp(&e.regex, text, REG_EXTENDED | REG_ICASE) == 0;
  std::free(text);
  e.literals = plix::literal_alternatives(pattern);
  check(ok || e.literals == nullptr, "plain text that does not compile");
  if (!ok) {
    std::free(e.literals);
  }
  return ok;
}

// match_extension as the regex engine alone answers it.
int regex_dot(const plix::extractor& e, const char* name) {
  plix::extractor reference = e;
  reference.literals = nullptr;
  return plix::match_extension(&reference, name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const unsigned control = data[0];
  const std::size_t wanted_patterns = (control & 3) + 1;
  const bool use_extension = (control & 4) != 0;
  std::vector<plix::owned_str> pieces =
      plix_fuzz::split_pieces(data + 1, size - 1);
  const std::size_t first_pattern = use_extension ? 2 : 1;
  if (pieces.size() < first_pattern + wanted_patterns) {
    return 0;
  }
  char* name = pieces[0].get();
  const std::size_t name_length = std::strlen(name);
  plix::opt_extension = use_extension ? pieces[1].get() : nullptr;

  plix::extractor records[4];
  std::size_t count = 0;
  for (std::size_t i = 0; i < wanted_patterns; ++i) {
    const char* pattern = pieces[first_pattern + i].get();
    if (affordable(pattern) && compile(records[count], pattern)) {
      records[count].path = nullptr;
      records[count].permissions = records[count].subdirectory = false;
      records[count].probed = true;
      records[count].next = nullptr;
      if (count > 0) {
        records[count - 1].next = &records[count];
      }
      ++count;
    }
  }
  if (count == 0) {
    plix::opt_extension = nullptr;
    return 0;
  }

  int dots[4];
  for (std::size_t i = 0; i < count; ++i) {
    dots[i] = plix::match_extension(&records[i], name);
    check(dots[i] == -1 || (dots[i] >= 0 &&
                            static_cast<std::size_t>(dots[i]) < name_length &&
                            name[dots[i]] == '.'),
          "match is neither -1 nor the index of a dot");
    check(dots[i] == regex_dot(records[i], name),
          "the plain-text match differs from the regex engine's");
  }

  // Without -e the earliest dot after the first character wins, the record
  // nearer the head on a tie; with -e the first whose extension is the text.
  const plix::extractor* want = nullptr;
  int want_dot = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (dots[i] <= 0) {
      continue;
    }
    if (plix::opt_extension == nullptr) {
      if (want == nullptr || dots[i] < want_dot) {
        want = &records[i];
        want_dot = dots[i];
      }
    } else if (strcasecmp(plix::opt_extension, name + dots[i] + 1) == 0) {
      want = &records[i];
      want_dot = dots[i];
      break;
    }
  }

  plix::extractors = &records[0];
  const plix::extractor_choice choice =
      plix::choose_extractor(name, plix::opt_extension);
  plix::extractors = nullptr;
  check(choice.wrapper == want, "a different wrapper was chosen");
  if (want != nullptr) {
    check(choice.stem_length == want_dot, "the stem ends elsewhere");
  }

  for (std::size_t i = 0; i < count; ++i) {
    regfree(&records[i].regex);
    std::free(records[i].literals);
  }
  plix::opt_extension = nullptr;
  return 0;
}
