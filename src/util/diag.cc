/*
 * Writes diagnostics to standard error without stdio buffers, so a forked child inherits no
 * half-written message. err sends its pieces through put_fd to write_all, and fatal adds the exit.
 */
#include "util/diag.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace plix {

bool in_child_process = false;

bool write_all(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, text, length);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so EIO gives the caller a reason.
      if (n == 0) {
        errno = EIO;
      }
      return false;
    }
    // After 3 of 10 bytes, text moves on by 3 and 7 remain.
    text += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

void put_fd(int fd, const char* text, std::size_t length) {
  write_all(fd, text, length);
}

namespace {

void put(const char* text, std::size_t length) {
  put_fd(STDERR_FILENO, text, length);
}

void put(const char* text) {
  put(text, std::strlen(text));
}

}  // namespace

bool err(const char* message, int errnum, const char* subject) {
  // The writes below may change errno, which a caller may still need afterwards.
  const int saved = errno;
  put("plix: ", 6);
  put(message);
  if (errnum != 0) {
    put(" (", 2);
    put(std::strerror(errnum));
    put(")", 1);
  }
  if (subject != nullptr) {
    put(": ", 2);
    put(subject);
  }
  put("\n", 1);
  errno = saved;
  return false;
}

void fatal(const char* message, int errnum, const char* subject) {
  err(message, errnum, subject);
  if (in_child_process) {
    _exit(1);
  }
  std::exit(1);
}

bool set_env(char* assignment) {
  if (putenv(assignment) == 0) {
    return true;
  }
  return err("failed to modify environment", errno, assignment);
}

}  // namespace plix
