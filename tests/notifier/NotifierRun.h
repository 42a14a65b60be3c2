#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "Process.h"

namespace ZrkTest {

// The recipient URI and user data the scheduler passes for the agent's subscription.
inline const std::vector<std::string> subscriptionArguments{"zrk-notifier://", ""};

// zrk-notifier started as the scheduler starts it: argv[0] is the program, then the arguments.
ProcessSpec NotifierSpec(const std::vector<std::string>& arguments = subscriptionArguments);

// Waits until the process sits in a read of its standard input, that is between two events.
bool WaitUntilReadingInput(pid_t pid, std::chrono::milliseconds timeout);

// The standard error a run is expected to leave, line by line.
class ExpectedLog {
 public:
  explicit ExpectedLog(pid_t pid) : pid_(pid) {}
  ExpectedLog& Debug(const std::string& message);
  ExpectedLog& Error(const std::string& message);
  ExpectedLog& Start() { return Debug(" [notifier] Starting zrk-notifier"); }
  ExpectedLog& Received(const std::string& event) { return Debug(" [notifier] Received event " + event); }
  // The agent service client's own line for the change report.
  ExpectedLog& Reported();
  ExpectedLog& Handled(const std::string& event) { return Received(event).Reported(); }
  // The administrator's lines, with CUPS's prefixes.
  ExpectedLog& CupsError(const std::string& message);
  ExpectedLog& CupsWarning(const std::string& message);
  // The line for a printer change the service was not told of; why follows "the print agent
  // service at 127.0.0.1:56564": "refused the connection", ...
  ExpectedLog& NotPassedOn(const std::string& event, const std::string& why);
  // Reading stopped: the end of the input or bytes that are no IPP message.
  ExpectedLog& ReadingEnded() { return Error(" [notifier] IPP_ERROR"); }
  const std::string& Text() const { return text_; }

 private:
  pid_t pid_;
  std::string text_;
};

}  // namespace ZrkTest
