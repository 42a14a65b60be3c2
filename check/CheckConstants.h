#pragma once

#include <cstddef>

// The check's own fixed names, places and bounds; common/Constants.h and
// scheduler-client/SchedulerConstants.h hold what it shares with the other programs.
namespace AgentUnix::Constants {

inline const char* checkProgramName = "zrk-print-agent-check";

// The whole check's time (-t SECONDS): less than the usual timeout of a monitor's probe (60 s) by
// default, so the monitor gets the check's own lines.
inline constexpr unsigned checkDefaultSeconds = 45;
inline constexpr unsigned checkLeastSeconds = 2;
inline constexpr unsigned checkMostSeconds = 3600;
// How long the scheduler has to answer a first request, at most a third of the check's time: a
// scheduler that answers nothing (one stopped by SIGSTOP still takes connections into its queue)
// is told within it, so even a monitor that gives up after 10 s gets that line (-t 9).
inline constexpr unsigned schedulerAnswerSeconds = 5;
// Of the check's time, what is kept for writing the report once every check is done or given up.
inline constexpr int reportMilliseconds = 500;
// How long the TCP connect to the print agent service may take.
inline constexpr int serviceConnectMilliseconds = 2000;

// The first line holds at most so many bytes: monitoring cores show it alone and keep little of
// it (Nagios's database 255 characters).
inline constexpr std::size_t summaryLineLimit = 255;
// The backups told one by one; the others are counted on one line.
inline constexpr std::size_t backupLinesShown = 5;

// Where the range of the uids of login users is set (UID_MIN, UID_MAX).
inline const char* loginDefsPath = "/etc/login.defs";

// The scheduler's level when cupsd.conf names none (CUPS's own default).
inline const char* cupsDefaultLogLevel = "warn";

// The print agent's backend, which CUPS needs to take a zrk:// queue.
inline const char* zrkBackendProgram = "backend/zrk";

// The driver's PPD lines that send a queue's jobs through zrk-filter: the current driver takes
// the PDF that CUPS's PDF processing made; an older one took the PDF as it was sent.
inline const char* filterName = "zrk-filter";
inline const char* preparedPdfType = "application/vnd.cups-pdf";
inline const char* sentPdfType = "application/pdf";
// The shipped driver as lpadmin -m names it.
inline const char* shippedModel = "lsb/usr/zrk-print-agent/zrk-print-agent.ppd";
// The strict accounting model, which a strict queue is given again when its PPD lost a line of it.
inline const char* strictModel = "lsb/usr/zrk-print-agent/zrk-print-agent-strict.ppd";
// How the driver's models' NickNames begin, which the scheduler tells as a queue's
// printer-make-and-model.
inline const char* driverNickName = "ZRK Print Agent Queue";
// The most of a queue PPD the check reads: a PPD is some kilobytes, and a larger answer is
// no PPD of a driver.
inline constexpr long ppdSizeLimit = 4L * 1024 * 1024;

// The library whose RegisterZrkNotifier creates the notifier's subscription, the helper that
// calls it for an administrator, and the removal's helper that ends every such subscription.
inline const char* ippToolsLibraryPath = "/usr/lib/zrk-print-agent/libzrk-ipp-tools.so";
inline const char* registerNotifierPath = "/usr/lib/zrk-print-agent/zrk-register-notifier";
inline const char* cancelSubscriptionsPath = "/usr/lib/zrk-print-agent/zrk-cancel-notifier-subscriptions";

// The exit statuses, as monitors read them.
inline constexpr int checkOkStatus = 0;
inline constexpr int checkWarningStatus = 1;
inline constexpr int checkCriticalStatus = 2;
inline constexpr int checkUnknownStatus = 3;

}  // namespace AgentUnix::Constants
