#pragma once

#include <signal.h>

namespace plix {

// Once at start-up, before anything is opened or started: descriptors 0 to
// 2 that the caller closed are opened on /dev/null, so that no file of the
// program takes their place and no child dies redirecting them; an
// inherited SIGCHLD disposition of SIG_IGN, under which no child's status
// could be collected, is reset; SIGINT, SIGQUIT, SIGTERM and SIGHUP are
// caught, unless the caller ignored them, so that they end the program only
// between two operands (interrupt_signal).
void prepare_process();

// The first of those signals received so far, or 0.
int interrupt_signal();

// Ends the process by sig with its default action, as the caller expects of
// an interrupted command.
[[noreturn]] void end_by_signal(int sig);

// SIGTERM or SIGHUP received since the last call, for the running child's
// processes; 0 when none came. Called with the caught signals blocked.
int take_signal_to_pass_on();

// Blocks the caught signals; saved receives the mask before.
void block_interrupts(sigset_t& saved);

// In a forked child before its routine runs: the signal mask saved by
// block_interrupts, and the default action of every caught signal, except
// that a child that is not interruptible ignores SIGINT and SIGQUIT.
void restore_signals_in_child(const sigset_t& saved, bool interruptible);

}  // namespace plix
