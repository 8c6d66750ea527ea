// The effective name under random operands and -e values, checked against a
// model of the naming rule written apart from the code; its extension
// lower-cased in place; then every name variant of a stem into buffers of
// exactly the size the job allocates (AddressSanitizer catches an overrun).
//
// Input: one control byte (bit 0: -a; the rest picks the stem length), then
// the operand, then optionally a zero byte and the -e value.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/pieces.h"
#include "job/job.h"
#include "job/records.h"
#include "util/path.h"
#include "util/settings.h"
#include "util/strbuild.h"

namespace {

using plix_fuzz::check;

// Only A to Z change case: the program never selects a locale.
char fold(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string folded(std::string text) {
  for (char& c : text) {
    c = fold(c);
  }
  return text;
}

// The rule as the user sees it, in terms of suffixes rather than positions:
// -e with a non-empty extension names the archive "base.ext", unless the
// base name already shows ".ext" (in any case) behind at least one
// character of stem.
std::string expected_name(const std::string& base, const char* ext) {
  if (ext == nullptr || ext[0] == '\0') {
    return base;
  }
  const std::string suffix = folded(std::string(".") + ext);
  const std::string name = folded(base);
  if (name.size() > suffix.size() && name.ends_with(suffix)) {
    return base;
  }
  return base + "." + ext;
}

std::string lowered_from(std::string name, std::size_t from) {
  for (std::size_t i = from; i < name.size(); ++i) {
    name[i] = fold(name[i]);
  }
  return name;
}

// The stem ends at a dot after the first character, as a match would make
// it; without one, any length up to the whole name still has to work.
std::size_t pick_stem(const std::string& name, unsigned choice) {
  std::vector<std::size_t> dots;
  for (std::size_t i = 1; i < name.size(); ++i) {
    if (name[i] == '.') {
      dots.push_back(i);
    }
  }
  if (!dots.empty()) {
    return dots[choice % dots.size()];
  }
  return choice % (name.size() + 1);
}

void check_variants(const plix::job& j, bool absolute) {
  const std::size_t stem = static_cast<std::size_t>(j.stem_length);
  const std::size_t prefix = absolute ? j.archive_name - j.archive : 0;
  const std::string stem_text(j.files.link_name, stem);
  const std::string prefix_text(j.archive, prefix);
  // The output directory's buffer, as the job sizes and fills it.
  auto* target = static_cast<char*>(std::malloc(prefix + stem + 3));
  char* name = plix::copy_max(prefix, target, j.archive);
  check(name == target + prefix, "prefix copy ends elsewhere");
  for (int i = 0; i <= plix::NAME_VARIANTS; ++i) {
    char* end = plix::name_variant(i, name, j.files.link_name, stem);
    const std::string mark =
        i == 0 ? std::string()
               : std::string(1, static_cast<char>('0' + i)) + "-";
    check(end == name + mark.size() + stem, "variant ends elsewhere");
    check(*end == '\0', "variant is not terminated");
    check(std::string(target) == prefix_text + mark + stem_text,
          "variant text differs");
  }
  std::free(target);
}

char empty[] = "";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const unsigned control = data[0];
  std::vector<plix::owned_str> pieces =
      plix_fuzz::split_pieces(data + 1, size - 1);
  char* operand = pieces.empty() ? empty : pieces[0].get();
  plix::opt_extension = pieces.size() > 1 ? pieces[1].get() : nullptr;

  plix::job j{};
  j.archive = operand;
  const plix::path_parts parts = plix::split_path(operand);
  j.archive_name = parts.name;
  j.archive_end = parts.end;
  const std::string base(parts.name);
  check(parts.end == parts.name + base.size(), "base name ends elsewhere");
  check(std::strchr(parts.name, '/') == nullptr, "base name holds a slash");

  plix::build_effective_name(j, plix::opt_extension);
  const std::string want = expected_name(base, plix::opt_extension);
  check(std::string(j.files.link_name) == want, "effective name differs");
  check(j.files.link_end == j.files.link_name + want.size(),
        "effective name ends elsewhere");

  const std::size_t stem = pick_stem(want, control >> 1);
  j.stem_length = static_cast<std::int32_t>(stem);
  char* extension = j.files.link_name + stem;
  char* end = plix::copy_mapped(::tolower, extension, extension);
  check(end == j.files.link_end, "lower-cased name ends elsewhere");
  check(std::string(j.files.link_name) == lowered_from(want, stem),
        "lower-cased name differs");

  check_variants(j, (control & 1) != 0);
  plix::release_job(j);
  plix::opt_extension = nullptr;
  return 0;
}
