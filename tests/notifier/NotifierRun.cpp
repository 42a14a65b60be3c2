/*
 * Supplies the command line and environment that start zrk-notifier, and the expected log lines
 * for a change report and for its failure; these return the log itself, so that steps can be
 * chained.
 */
#include "NotifierRun.h"

#include "ProductConstants.h"

namespace ZrkTest {

ProcessSpec NotifierSpec(const std::vector<std::string>& arguments) {
  ProcessSpec spec;
  spec.program = ZRK_NOTIFIER_PATH;
  spec.arguments = {ZRK_NOTIFIER_PATH};
  spec.arguments.insert(spec.arguments.end(), arguments.begin(), arguments.end());
  spec.environment = {"PATH=/usr/bin:/bin", "CUPS_SERVERROOT=/etc/cups", "LANG=C"};
  return spec;
}

NotifierLog& NotifierLog::NotPassedOn(const std::string& event, const std::string& why) {
  return CupsWarning("The printer change " + event + " is not passed on: the print agent service at 127.0.0.1:56564 " +
                     why);
}

// ExpectChangeReports compares the request's path with the same constant.
NotifierLog& NotifierLog::Reported() { return Debug(std::string(" POST ") + cupsChangeApi); }

}  // namespace ZrkTest
