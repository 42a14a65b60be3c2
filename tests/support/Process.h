#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace ZrkTest {

// How to start a program, the way the CUPS scheduler starts a filter or notifier.
struct ProcessSpec {
  std::string program;                   // the file to execute
  std::vector<std::string> arguments;    // argv, element 0 included
  std::vector<std::string> environment;  // "NAME=value"; nothing else is inherited
  std::string input;                     // written to standard input, which is then closed
  std::optional<std::string> inputFile;  // if set, standard input is this file instead
  bool closeOutputAtOnce = false;        // the reader of standard output goes away at once
  bool closeErrorsAtOnce = false;        // the reader of standard error goes away at once
  int outputFd = -1;                     // if set: standard output is this descriptor, which the
                                         // caller reads itself; the result's output stays empty
  int errorFd = -1;                      // the same for standard error
  mode_t umask = 022;
};

struct ProcessResult {
  std::string program;  // the file executed
  pid_t pid = -1;       // the process id, which the program's log lines carry
  int exitStatus = -1;  // -1 when ended by a signal
  int signal = 0;       // the signal that ended it, or 0
  std::string output;   // standard output, unless the caller took it (ProcessSpec::outputFd)
  std::string errors;   // standard error, unless the caller took it (ProcessSpec::errorFd)
};

// A run as a failure shows it: the program and its pid, how it ended, how much it wrote on
// standard output, and its standard error, abridged (LogLines.h): "zrk-filter (pid 812) ended
// with status 1, 0 bytes on standard output; standard error:" and the lines. RunTrace.h adds it to
// the failures of a scope.
std::string Described(const ProcessResult& result);
// GoogleTest prints a run it matches by the same words, its standard error by its size alone: the
// run's RunTrace shows the lines.
void PrintTo(const ProcessResult& result, std::ostream* out);

// A running program. Its standard streams are served by a thread of their own, so the
// program never blocks on them while the test waits for something else.
class Child {
 public:
  explicit Child(const ProcessSpec& spec);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  void Signal(int signal) const;
  // Waits until standard error holds the text; false if the program ended or time ran out first.
  bool WaitForErrors(const std::string& text, std::chrono::milliseconds timeout);
  // What it has written on standard error so far.
  std::string ErrorsSoFar();
  // Waits for the end of the program. Kills it (and fails the test) if it outlives the timeout.
  ProcessResult Wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));

 private:
  void ServeStreams(int inputFd, int outputFd, int errorFd, std::string input);

  std::string program_;
  pid_t pid_ = -1;
  std::thread streams_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
  std::string errors_;
  bool streamsClosed_ = false;
  std::optional<ProcessResult> result_;
};

// Starts the program and waits for its end.
ProcessResult Run(const ProcessSpec& spec, std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace ZrkTest
