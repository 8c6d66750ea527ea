#include "util/interrupt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace plix {

namespace {

constexpr int kCaught[] = { SIGINT, SIGQUIT, SIGTERM, SIGHUP };

volatile sig_atomic_t received = 0;
volatile sig_atomic_t to_pass_on = 0;

// Only remembered here: the program acts on it where it can do so safely,
// in its wait for a child and between two operands.
void on_signal(int sig) {
  if (received == 0) {
    received = sig;
  }
  if (sig == SIGTERM || sig == SIGHUP) {
    to_pass_on = sig;
  }
}

void open_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
      continue;
    }
    // The lowest free descriptor is this one.
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      close(opened);
    }
  }
}

}  // namespace

void prepare_process() {
  open_closed_standard_descriptors();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGCHLD, &action, nullptr);

  // No SA_RESTART: the wait for a child must wake up to pass a signal on.
  action.sa_handler = on_signal;
  for (const int sig : kCaught) {
    sigaddset(&action.sa_mask, sig);
  }
  for (const int sig : kCaught) {
    struct sigaction old;
    // A caller that ignores a signal (nohup, a shell's background job)
    // means it to be ignored by the children as well.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
      sigaction(sig, &action, nullptr);
    }
  }
}

int interrupt_signal() {
  return received;
}

void end_by_signal(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

int take_signal_to_pass_on() {
  const int sig = to_pass_on;
  to_pass_on = 0;
  return sig;
}

void block_interrupts(sigset_t& saved) {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kCaught) {
    sigaddset(&set, sig);
  }
  sigprocmask(SIG_BLOCK, &set, &saved);
}

void restore_signals_in_child(const sigset_t& saved, bool interruptible) {
  for (const int sig : kCaught) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == on_signal) {
      const bool ignored = !interruptible && (sig == SIGINT || sig == SIGQUIT);
      signal(sig, ignored ? SIG_IGN : SIG_DFL);
    }
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace plix
