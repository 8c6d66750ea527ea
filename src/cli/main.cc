#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "cli/options.h"
#include "job/job.h"
#include "registry/extractor.h"
#include "util/alloc.h"
#include "util/diag.h"
#include "util/interrupt.h"
#include "util/settings.h"
#include "util/strbuild.h"

namespace {

// The environment strings join the environment as they are and so must live
// until exit: they are constants.
char posixly_correct[] = "POSIXLY_CORRECT=";
char verbose[] = "Verbose=";
char keep[] = "Keep=";

[[noreturn]] void usage() {
  plix::put_fd(STDERR_FILENO, plix::usage_text, plix::usage_text_length);
  std::exit(1);
}

// Every child inherits these; what the caller had in them never reaches one.
void prepare_environment() {
  using namespace plix;
  if (!set_env(posixly_correct)) {
    std::exit(1);
  }
  if (opt_verbose) {
    if (!set_env(verbose)) {
      std::exit(1);
    }
  } else {
    unsetenv("Verbose");
  }
  if (opt_cleanup) {
    unsetenv("Keep");
  } else if (!set_env(keep)) {
    std::exit(1);
  }
}

void load_user_extractors() {
  using namespace plix;
  const char* home = std::getenv("HOME");
  if (home == nullptr) {
    return;
  }
  static constexpr char kUserDir[] = "/.plix";
  char* dir = must_alloc_chars(std::strlen(home) + sizeof kUserDir);
  copy_end(copy_end(dir, home), kUserDir);
  load_extractors(dir);
  std::free(dir);
}

}  // namespace

int main(int, char** argv) {
  using namespace plix;
  prepare_process();
  char** operands = parse_options(argv, option_table);
  if (operands == nullptr || *operands == nullptr) {
    usage();
  }
  prepare_environment();
  load_extractors(PLIX_SYSTEM_DIR);
  load_user_extractors();
  if (extractors == nullptr) {
    err("no extractor wrappers found", 0, nullptr);
    std::exit(1);
  }
  // An interrupt lets the current job finish its clean-up, then ends the
  // program by the same signal, so that the calling shell sees it.
  int status = 0;
  for (; *operands != nullptr && interrupt_signal() == 0; ++operands) {
    if (!extract_archive(*operands)) {
      status = 1;
    }
  }
  if (interrupt_signal() != 0) {
    end_by_signal(interrupt_signal());
  }
  std::exit(status);
}
