#pragma once

#include <cstddef>

namespace plix {

// Set in a forked child before it runs its routine, so that fatal ends the
// child without running the parent's exit handlers a second time.
extern bool in_child_process;

// write_all of a diagnostic, whose failure has nowhere better to be
// reported. A signal caught meanwhile (the handlers do not restart
// system calls) or a partial write loses nothing of it.
void put_fd(int fd, const char* text, std::size_t length);

// Writes all of text on descriptor fd, going on after a partial write.
// False when that failed, with errno telling why.
bool write_all(int fd, const char* text, std::size_t length);

// Writes "plix: message[ (strerror)][: subject]" on standard error, piece by
// piece and unbuffered. errnum 0 means no system error, a null subject none.
// Always returns false, so that a routine can report and fail in one step.
// errno is left as it was.
bool err(const char* message, int errnum, const char* subject);

// err, then ends the process (or the child that calls it) with status 1.
[[noreturn]] void fatal(const char* message, int errnum, const char* subject);

// putenv: the string itself joins the environment and must live until exit.
// false: reported as "failed to modify environment".
bool set_env(char* assignment);

}  // namespace plix
