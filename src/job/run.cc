#include "job/run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "job/records.h"
#include "registry/extractor.h"
#include "util/alloc.h"
#include "util/child.h"
#include "util/diag.h"
#include "util/strbuild.h"

namespace plix {

void run_extractor(void* argument) {
  job& j = *static_cast<job*>(argument);
  // This is the child's own copy of the link path: its last character of
  // the output directory's path becomes the "." of "./name".
  j.files.link_name[-2] = '.';
  char* argv[] = { j.extractor->path, j.files.link_name - 2, nullptr };
  if (chdir(j.target) != 0) {
    fatal("failed to change working directory", errno, j.target);
  }
  static constexpr char kName[] = "Name=";
  char* name = must_alloc_chars(sizeof kName + j.stem_length);
  copy_max(j.stem_length, copy_end(name, kName), j.files.link_name);
  if (!set_env(name)) {
    _exit(1);
  }
  exec_command(argv);
}

}  // namespace plix
