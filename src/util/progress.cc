#include "util/progress.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "util/diag.h"
#include "util/path.h"
#include "util/proc.h"
#include "util/strbuild.h"

namespace plix {

namespace {

constexpr const char* kUnits[] = { "B", "KiB", "MiB", "GiB", "TiB", "PiB" };
constexpr int kLastUnit = 5;

int unit_of(std::uint64_t value) {
  int unit = 0;
  while (unit < kLastUnit && value >> (10 * (unit + 1)) != 0) {
    ++unit;
  }
  return unit;
}

// value in the unit, rounded down: one decimal below 10, none above. A
// figure never claims more than has happened.
char* copy_amount(char* p, std::uint64_t value, int unit) {
  const std::uint64_t scale = std::uint64_t{ 1 } << (10 * unit);
  const std::uint64_t whole = value / scale;
  p = copy_decimal(p, whole);
  if (unit == 0 || whole >= 10) {
    return p;
  }
  *p++ = '.';
  return copy_decimal(p, value % scale * 10 / scale);
}

char* copy_duration(char* p, double seconds) {
  const double s = std::ceil(seconds);
  if (s < 100) {
    return copy_end(copy_decimal(p, static_cast<std::uint64_t>(s)), " s");
  }
  const double min = std::ceil(seconds / 60);
  if (min < 100) {
    return copy_end(copy_decimal(p, static_cast<std::uint64_t>(min)), " min");
  }
  return copy_end(
      copy_decimal(p, static_cast<std::uint64_t>(std::ceil(seconds / 3600))),
      " h");
}

// "43%  1.2 of 2.8 GiB  180 MiB/s  9 s left", as far as it is known.
char* copy_figures(char* p, std::uint64_t done, std::uint64_t total,
                   double seconds) {
  if (done > total) {
    done = total;
  }
  unsigned percent = static_cast<unsigned>(
      std::floor(100.0L * static_cast<long double>(done) / total));
  if (done < total && percent > 99) {
    percent = 99;
  }
  p = copy_end(copy_decimal(p, percent), "%  ");
  const int unit = unit_of(total);
  p = copy_end(copy_amount(p, done, unit), " of ");
  p = copy_end(copy_end(copy_amount(p, total, unit), " "), kUnits[unit]);
  if (done == 0 || seconds <= 0) {
    return p;
  }
  const double rate = static_cast<double>(done) / seconds;
  const std::uint64_t whole_rate = static_cast<std::uint64_t>(rate);
  const int rate_unit = unit_of(whole_rate);
  p = copy_end(copy_amount(copy_end(p, "  "), whole_rate, rate_unit), " ");
  p = copy_end(copy_end(p, kUnits[rate_unit]), "/s");
  if (done == total || whole_rate == 0) {
    return p;
  }
  return copy_end(copy_duration(copy_end(p, "  "),
                                static_cast<double>(total - done) / rate),
                  " left");
}

// The position in "pos:\t123" of /proc/PID/fdinfo/FD.
bool read_position(int process_dir, const char* fd_name,
                   std::uint64_t& position) {
  char path[40];
  copy_max(24, copy_end(path, "fdinfo/"), fd_name);
  const int fd = openat(process_dir, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  char text[128];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n < 5 || std::strncmp(text, "pos:", 4) != 0) {
    return false;
  }
  text[n] = '\0';
  const char* p = text + 4;
  while (*p == ' ' || *p == '\t') {
    ++p;
  }
  if (*p < '0' || *p > '9') {
    return false;
  }
  position = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    position = position * 10 + (*p - '0');
  }
  return true;
}

// Every descriptor of one process that is open on one of the files moves
// that file's figure for this tick to its position, the furthest one when
// several are open on it.
void scan_descriptors(progress_meter& m, pid_t pid) {
  const int process_dir = open_process_dir(pid);
  if (process_dir < 0) {
    return;
  }
  const int fds = openat(process_dir, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  dir_ptr stream(fds < 0 ? nullptr : fdopendir(fds));
  if (stream == nullptr) {
    if (fds >= 0) {
      close(fds);
    }
    close(process_dir);
    return;
  }
  while (const dirent* entry = readdir(stream.get())) {
    struct stat st;
    if (entry->d_name[0] == '.' || fstatat(fds, entry->d_name, &st, 0) != 0 ||
        !S_ISREG(st.st_mode)) {
      continue;
    }
    for (std::size_t i = 0; i < m.count; ++i) {
      progress_file& f = m.files[i];
      std::uint64_t position;
      if (f.dev == st.st_dev && f.ino == st.st_ino &&
          read_position(process_dir, entry->d_name, position)) {
        if (position > f.size) {
          position = f.size;
        }
        if (!f.open_now || position > f.now) {
          f.now = position;
        }
        f.open_now = true;
      }
    }
  }
  close(process_dir);
}

double seconds_since(const timespec& start) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec - start.tv_sec) +
         static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

}  // namespace

char* progress_line(char* line, std::size_t width, const char* name,
                    std::uint64_t done, std::uint64_t total, double seconds) {
  char figures[128];
  const std::size_t figures_length =
      copy_figures(figures, done, total, seconds) - figures;
  static constexpr char kPrefix[] = "plix: ";
  constexpr std::size_t kFixed = sizeof kPrefix - 1 + 2;  // and "  "
  if (width < kFixed + 1 + figures_length) {
    *line = '\0';
    return line;
  }
  const std::size_t room = width - kFixed - figures_length;
  const std::size_t length = std::strlen(name);
  const char* shown = name;
  char* p = copy_end(line, kPrefix);
  if (length > room) {
    // The end of a long name tells archives apart better than its start.
    shown = name + length - (room > 3 ? room - 3 : room);
    while ((static_cast<unsigned char>(*shown) & 0xC0) == 0x80) {
      ++shown;
    }
    if (room > 3) {
      p = copy_end(p, "...");
    }
  }
  for (; *shown != '\0'; ++shown) {
    const unsigned char c = static_cast<unsigned char>(*shown);
    *p++ = c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
  }
  return copy_max(figures_length, copy_end(p, "  "), figures);
}

void progress_tick(void* meter, pid_t pid) {
  progress_meter& m = *static_cast<progress_meter*>(meter);
  for (std::size_t i = 0; i < m.count; ++i) {
    m.files[i].open_now = false;
  }
  const process_tree tree = list_process_tree(pid);
  for (std::size_t i = 0; i < tree.count; ++i) {
    scan_descriptors(m, tree.pids[i]);
  }
  // A file no longer open keeps the figure last seen: a volume read to
  // its end and closed between two looks still counts as read that far.
  // Until a descriptor is found on one of them, nothing moves.
  std::uint64_t done = 0;
  for (std::size_t i = 0; i < m.count; ++i) {
    progress_file& f = m.files[i];
    if (f.open_now) {
      f.done = f.now;
    }
    done += f.done;
  }
  const bool moved = m.looked && done != m.last;
  m.looked = true;
  m.last = done;
  if (!moved) {
    return;
  }
  winsize size{};
  std::size_t width = 80;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    width = size.ws_col;
  }
  // The last column is left free: a terminal wraps after writing it.
  char line[1 + 320 + 4];
  width = (width > 321 ? 321 : width) - 1;
  line[0] = '\r';
  char* end = progress_line(line + 1, width, m.name, done, m.total,
                            seconds_since(m.start));
  if (end == line + 1) {
    return;
  }
  end = copy_end(end, "\033[K");
  put_fd(STDERR_FILENO, line, end - line);
  m.drawn = true;
}

void progress_finish(void* meter) {
  progress_meter& m = *static_cast<progress_meter*>(meter);
  if (m.drawn) {
    put_fd(STDERR_FILENO, "\r\033[K", 4);
    m.drawn = false;
  }
}

}  // namespace plix
