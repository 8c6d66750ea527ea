#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>

namespace plix {

// One file that a child is to read: an archive or one of its volumes,
// known by its identity so that any descriptor open on it counts, by
// whatever name it was opened.
struct progress_file {
  dev_t dev;
  ino_t ino;
  std::uint64_t size;
  std::uint64_t done;  // the position last seen, at most size
  std::uint64_t now;   // scratch of one look at the processes
  bool open_now;
};

// The one progress line on standard error, a terminal, while a child's
// processes read the files: the share read so far, the rate and the time
// left, learnt from the positions of their descriptors. Nothing is shown
// until a descriptor on one of the files has been found and has moved.
struct progress_meter {
  const char* name;  // shown first, with control characters replaced
  progress_file* files;
  std::size_t count;
  std::uint64_t total;  // the sum of their sizes, never 0
  timespec start;
  std::uint64_t last;  // the figure at the previous look
  bool looked;         // there was a previous look
  bool drawn;          // the line is on the terminal and must be erased
};

// Looks at the processes of pid's tree and redraws the line when the
// share moved since the previous look; for child_watch. A tool that stands
// still may be asking a question on the terminal (a password, the next
// volume), which the line must not cover.
void progress_tick(void* meter, pid_t pid);

// Erases the line when it was drawn; for child_watch.
void progress_finish(void* meter);

// The line without the "\r" and the erasing around it, at most width
// columns wide; its end is returned. The buffer has room for width + 1
// bytes. Nothing is written (the end is line itself) when it cannot fit.
char* progress_line(char* line, std::size_t width, const char* name,
                    std::uint64_t done, std::uint64_t total, double seconds);

}  // namespace plix
