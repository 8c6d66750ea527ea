#include "job/run.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "registry/extractor.h"
#include "util/alloc.h"
#include "util/child.h"
#include "util/diag.h"
#include "util/interrupt.h"
#include "util/progress.h"
#include "util/settings.h"
#include "util/strbuild.h"

namespace plix {

namespace {

// Only a run that outlasts the delay shows the line, so a short one costs
// nothing; the period redraws it a few times a second.
constexpr int kProgressDelayMs = 1000;
constexpr int kProgressPeriodMs = 250;

// The files the wrapper is to read, the archive and its volumes, known by
// what the links lead to. Nothing to measure against (a pipe, an empty
// file) leaves the meter without files.
std::size_t progress_files(const job& j, progress_file* files,
                           std::uint64_t& total) {
  std::size_t count = 0;
  total = 0;
  for (const staged_file* f = &j.files; f != nullptr; f = f->next) {
    struct stat st;
    if (stat(f->link, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      files[count++] = {
        st.st_dev, st.st_ino, static_cast<std::uint64_t>(st.st_size), 0, false,
        0,         false
      };
      total += static_cast<std::uint64_t>(st.st_size);
    }
  }
  return count;
}

}  // namespace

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

bool run_wrapper(job& j) {
  if (interrupt_signal() != 0) {
    return false;
  }
  child_watch watch{ kProgressDelayMs, kProgressPeriodMs, nullptr, nullptr,
                     nullptr };
  progress_meter meter{};
  std::unique_ptr<progress_file[], free_deleter> files;
  if (!opt_verbose && isatty(STDERR_FILENO)) {
    std::size_t staged = 0;
    for (const staged_file* f = &j.files; f != nullptr; f = f->next) {
      ++staged;
    }
    files.reset(static_cast<progress_file*>(
        must_alloc(staged * sizeof(progress_file))));
    meter.count = progress_files(j, files.get(), meter.total);
    if (meter.count > 0) {
      meter.name = j.archive_name;
      meter.files = files.get();
      clock_gettime(CLOCK_MONOTONIC, &meter.start);
      watch.tick = progress_tick;
      watch.finish = progress_finish;
      watch.context = &meter;
    }
  }
  if (!run_child(run_extractor, &j, "could not extract archive", j.archive,
                 &watch)) {
    return false;
  }
  if (interrupt_signal() != 0) {
    return err("could not extract archive", 0, j.archive);
  }
  return true;
}

}  // namespace plix
