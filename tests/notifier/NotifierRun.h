#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "FilledFifo.h"
#include "LogLines.h"
#include "Process.h"

namespace ZrkTest {

// The recipient URI and user data the scheduler passes for the agent's subscription.
inline const std::vector<std::string> subscriptionArguments{"zrk-notifier://", ""};

// zrk-notifier started as the scheduler starts it: argv[0] is the program, then the arguments.
ProcessSpec NotifierSpec(const std::vector<std::string>& arguments = subscriptionArguments);

// The standard error a run of zrk-notifier is expected to leave, line by line, with the steps of
// its own road besides the plain lines.
class NotifierLog : public LogBuilder<NotifierLog> {
 public:
  using LogBuilder::LogBuilder;
  NotifierLog& Start() { return Debug(" [notifier] Starting zrk-notifier"); }
  NotifierLog& Received(const std::string& event) { return Debug(" [notifier] Received event " + event); }
  // The agent service client's own line for the change report.
  NotifierLog& Reported();
  NotifierLog& Handled(const std::string& event) { return Received(event).Reported(); }
  // The line for a printer change the service was not told of; why follows "the print agent
  // service at 127.0.0.1:56564": "refused the connection", ...
  NotifierLog& NotPassedOn(const std::string& event, const std::string& why);
  // A change owed to the service told again, as its own report.
  NotifierLog& ToldAgain() { return Debug(" [notifier] Passing on the printer changes not passed on").Reported(); }
  // That report did not reach the service either; why as for NotPassedOn.
  NotifierLog& StillNotPassedOn(const std::string& why);
  // The report that reached the service after changes it missed.
  NotifierLog& OwedChangesReached() {
    return CupsWarning("The printer changes not passed on have reached the print agent service now");
  }
  // The last line, when the input ends with a change owed; why as for NotPassedOn, the last attempt's.
  NotifierLog& EndsWithChangesOwed(const std::string& why);
  // Reading stopped: the end of the input or bytes that are no IPP message.
  NotifierLog& ReadingEnded() { return Error(" [notifier] IPP_ERROR"); }
};

// zrk-notifier as the scheduler runs it for as long as the subscription lives: its standard input
// a pipe that stays open, into which the test writes events when it chooses, as the scheduler does.
class RunningNotifier {
 public:
  // Started with the events already in the pipe.
  explicit RunningNotifier(const std::string& events);
  pid_t Pid() const { return notifier_.Pid(); }
  void Write(const std::string& events) { input_.Write(events); }
  // Waits until its standard error holds the lines; false if it ended or time ran out first.
  bool WaitForLog(const NotifierLog& log, std::chrono::milliseconds timeout) {
    return notifier_.WaitForErrors(log.Text(), timeout);
  }
  std::string ErrorsSoFar() { return notifier_.ErrorsSoFar(); }
  // Closes its input, as the scheduler does when the subscription ends, and waits for its end.
  ProcessResult End();

 private:
  FilledFifo input_;
  Child notifier_;
};

// zrk-notifier given printer events while nothing listens on the service's port, once it has given
// up each of them ("refused the connection") and waits for its next event: a change is owed.
struct OwingNotifier {
  explicit OwingNotifier(const std::vector<std::string>& missed = {"printer-added"});

  RunningNotifier notifier;
  NotifierLog expected;  // its lines so far
  bool gaveUp = false;   // every event given up within 10 s
  std::chrono::steady_clock::time_point gaveUpAt;
  int nextSequenceNumber = 1;  // of the next event the test writes
};

}  // namespace ZrkTest
