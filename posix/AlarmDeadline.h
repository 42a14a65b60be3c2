#pragma once

#include <signal.h>
#include <unistd.h>

// A deadline kept with alarm(2) for a program that must end however it waits (a peer that sends
// a byte at a time keeps every single wait short): when it passes, the program writes its one
// line to standard error and ends with its status. Header-only: the handler is made for each
// ending, so it needs no state of its own.
namespace AgentUnix::Posix::AlarmDeadline {

// An Ending is a type with
//   static constexpr char line[] = "program: what ran out\n";  // written whole, in one write
//   static constexpr int status = 1;                            // the exit status
template <typename Ending>
void EndNow(int) {
  // A signal handler may call nothing but async-signal-safe functions: write(2) and _exit(2).
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, Ending::line, sizeof Ending::line - 1);
  _exit(Ending::status);
}

// From now, at most the seconds. It holds whatever the program was started with: a parent that
// blocks SIGALRM passes the block on through exec, so SIGALRM is unblocked here.
template <typename Ending>
void Start(unsigned seconds) {
  struct sigaction atDeadline = {};
  atDeadline.sa_handler = EndNow<Ending>;
  sigemptyset(&atDeadline.sa_mask);
  sigaction(SIGALRM, &atDeadline, nullptr);
  sigset_t alarms;
  sigemptyset(&alarms);
  sigaddset(&alarms, SIGALRM);
  sigprocmask(SIG_UNBLOCK, &alarms, nullptr);
  alarm(seconds);
}

// What the deadline guarded is done.
inline void Stop() { alarm(0); }

}  // namespace AgentUnix::Posix::AlarmDeadline
