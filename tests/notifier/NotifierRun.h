#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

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
  // Reading stopped: the end of the input or bytes that are no IPP message.
  NotifierLog& ReadingEnded() { return Error(" [notifier] IPP_ERROR"); }
};

}  // namespace ZrkTest
