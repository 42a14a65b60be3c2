#pragma once

// The check's own fixed names, places and bounds; common/Constants.h and
// scheduler/SchedulerConstants.h hold what it shares with the other programs.
namespace AgentUnix::Constants {

inline const char* checkProgramName = "zrk-print-agent-check";

// How long the check waits for the scheduler: to connect through each of its places, and for
// each answer. It is a monitor's probe, so it gives up far sooner than the removal's helper.
inline constexpr int checkConnectMilliseconds = 2000;
inline constexpr double checkAnswerSeconds = 10.0;
// Everything the check does, together, however slowly the scheduler answers: less than the
// usual timeout of a monitor's probe (60 s), so the monitor gets the check's own line.
inline constexpr unsigned checkDeadlineSeconds = 45;
// How long the TCP connect to the print agent service may take.
inline constexpr int serviceConnectMilliseconds = 2000;

// The scheduler's level when cupsd.conf names none.
inline const char* cupsDefaultLogLevel = "warn";

// The two programs, as CUPS finds them in its ServerBin.
inline const char* filterProgram = "filter/zrk-filter";
inline const char* notifierProgram = "notifier/zrk-notifier";

// The driver's PPD lines that send a queue's jobs through zrk-filter: the current driver takes
// the PDF that CUPS's PDF processing made; an older one took the PDF as it was sent.
inline const char* filterName = "zrk-filter";
inline const char* preparedPdfType = "application/vnd.cups-pdf";
inline const char* sentPdfType = "application/pdf";
// The shipped driver as lpadmin -m names it.
inline const char* shippedModel = "lsb/usr/zrk-print-agent/zrk-print-agent.ppd";
// The most of a queue PPD the check reads: a PPD is some kilobytes, and a larger answer is
// no PPD of a driver.
inline constexpr long ppdSizeLimit = 4L * 1024 * 1024;

// The library whose RegisterZrkNotifier creates the notifier's subscription, and the removal's
// helper that ends every such subscription.
inline const char* ippToolsLibraryPath = "/usr/lib/zrk-print-agent/libzrk-ipp-tools.so";
inline const char* cancelSubscriptionsPath = "/usr/lib/zrk-print-agent/zrk-cancel-notifier-subscriptions";

// The exit statuses, as monitors read them.
inline constexpr int checkOkStatus = 0;
inline constexpr int checkWarningStatus = 1;
inline constexpr int checkCriticalStatus = 2;
inline constexpr int checkUnknownStatus = 3;

}  // namespace AgentUnix::Constants
