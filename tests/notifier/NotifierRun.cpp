/*
 * Builds the command line, environment and input for runs of zrk-notifier, and the exact log text
 * the tests compare with its standard error. The events go into a pipe first, the process then
 * starts on that pipe, and closing the pipe lets it end. An owing run adds a wait until the log
 * shows each missed change given up, so a test's next event meets a notifier that already owes a
 * change.
 */
#include "NotifierRun.h"

#include <gtest/gtest.h>

#include "DocumentedNumbers.h"
#include "Files.h"
#include "Notifications.h"
#include "ProductConstants.h"

namespace ZrkTest {
namespace {

// How the administrator's lines begin the cause of a report that did not reach the service.
const char* const serviceAt = "the print agent service at 127.0.0.1:56564 ";

ProcessSpec WithInputFile(ProcessSpec spec, const std::string& path) {
  spec.inputFile = path;
  return spec;
}

// Numbers the events from 1 in the order given, so three names get 1, 2 and 3; no names give an
// empty string.
std::string Events(const std::vector<std::string>& names) {
  std::string bytes;
  for (std::size_t i = 0; i < names.size(); ++i) bytes += Event(names[i], static_cast<int>(i) + 1).Bytes();
  return bytes;
}

}  // namespace

ProcessSpec NotifierSpec(const std::vector<std::string>& arguments) {
  ProcessSpec spec;
  spec.program = ZRK_NOTIFIER_PATH;
  spec.arguments = {ZRK_NOTIFIER_PATH};
  spec.arguments.insert(spec.arguments.end(), arguments.begin(), arguments.end());
  spec.environment = {"PATH=/usr/bin:/bin", "CUPS_SERVERROOT=/etc/cups", "LANG=C"};
  return spec;
}

NotifierLog& NotifierLog::NotPassedOn(const std::string& event, const std::string& why) {
  return CupsWarning("The printer change " + event + " is not passed on: " + serviceAt + why);
}

NotifierLog& NotifierLog::StillNotPassedOn(const std::string& why) {
  // The std::string is needed because a literal and a char pointer cannot be added.
  return Debug(" [notifier] Not passed on yet: " + std::string(serviceAt) + why + "; asking again in " +
               Documented::SecondsText(Documented::owedChangeRetry) + " or at the next event");
}

NotifierLog& NotifierLog::EndsWithChangesOwed(const std::string& why) {
  return CupsWarning("zrk-notifier ends with printer changes not passed on: " + std::string(serviceAt) + why +
                     "; once the service runs, make a printer change to pass them on");
}

NotifierLog& NotifierLog::Reported() { return Debug(std::string(" POST ") + cupsChangeApi); }

// The pipe is filled before the notifier starts, so its first read finds the events.
RunningNotifier::RunningNotifier(const std::string& events)
    : input_(ScratchFolder() + "/notifier-input", events), notifier_(WithInputFile(NotifierSpec(), input_.Path())) {}

// The pipe must be closed before the wait, since an open one keeps the notifier reading.
ProcessResult RunningNotifier::End() {
  input_.Close();
  return notifier_.Wait(std::chrono::seconds(20));
}

// The members' order matters: expected needs the pid of the started notifier. With three missed
// changes the next number is 4.
OwingNotifier::OwingNotifier(const std::vector<std::string>& missed)
    : notifier(Events(missed)), expected(notifier.Pid()), nextSequenceNumber(static_cast<int>(missed.size()) + 1) {
  expected.Start();
  for (const std::string& event : missed) expected.Handled(event).NotPassedOn(event, "refused the connection");
  gaveUp = notifier.WaitForLog(expected, std::chrono::seconds(10));
  gaveUpAt = std::chrono::steady_clock::now();
  if (!gaveUp) {
    // A constructor cannot use ASSERT, so the failure is recorded here and tests stop on gaveUp.
    ADD_FAILURE() << "zrk-notifier did not give up the missed changes within 10 s; its standard error should hold\n"
                  << expected.Text() << "and holds\n"
                  << notifier.ErrorsSoFar();
  }
}

}  // namespace ZrkTest
