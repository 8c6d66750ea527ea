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
// file) leaves the meter without files, and the line is never shown.
void count_files(const job& j, progress_meter& m) {
  for (const staged_file* f = &j.files; f != nullptr; f = f->next) {
    struct stat st;
    if (stat(f->link, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      progress_file& file = m.files[m.count++];
      file = {};
      file.dev = st.st_dev;
      file.ino = st.st_ino;
      file.size = static_cast<std::uint64_t>(st.st_size);
      m.total += file.size;
    }
  }
}

// The line is for a person watching a terminal, and -v gives the wrappers'
// own listing instead.
void watch_progress(const job& j, progress_meter& m,
                    std::unique_ptr<progress_file[], free_deleter>& files,
                    child_watch& watch) {
  if (opt_verbose || !isatty(STDERR_FILENO)) {
    return;
  }
  std::size_t staged = 0;
  for (const staged_file* f = &j.files; f != nullptr; f = f->next) {
    ++staged;
  }
  files.reset(
      static_cast<progress_file*>(must_alloc(staged * sizeof(progress_file))));
  m.files = files.get();
  count_files(j, m);
  if (m.count == 0) {
    return;
  }
  m.name = j.archive_name;
  clock_gettime(CLOCK_MONOTONIC, &m.start);
  watch.tick = progress_tick;
  watch.finish = progress_finish;
  watch.context = &m;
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
  watch_progress(j, meter, files, watch);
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
