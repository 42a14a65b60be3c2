#pragma once

#include <cstddef>
#include <ctime>

// The fixed names, addresses, times and bounds that both programs use; each program's own live
// in its folder, in the same namespace. There is no configuration file: an administrator who
// needs other values changes them here and rebuilds.
namespace AgentUnix::Constants {

// The print agent service, reached over plain HTTP on the loopback interface.
inline const char* serviceHttpUrl = "http://127.0.0.1:56564";
inline const char* billingExistsApi = "/api/v1/BillingExists";
inline const char* backendActionApi = "/api/v1/BackendAction";
inline const char* cupsJobApi = "/api/v1/CupsJob";
inline const char* cancelJobApi = "/api/v1/CancelJob";
inline const char* endCupsJobApi = "/api/v1/EndCupsJob";
inline const char* cupsChangeApi = "/api/v1/CupsChange";
// How long a call waits for data from the service. The job report waits far longer, since the
// service may ask a person before it decides.
inline constexpr std::time_t serviceReadTimeoutSeconds = 30;
inline constexpr std::time_t cupsJobReadTimeoutSeconds = 1200;
// How long a whole exchange may take, connecting, sending and reading all the answer that is
// read: its read timeout and half a minute more, so a service that sends its answer a byte at a
// time fares as a silent one.
inline constexpr std::time_t serviceDeadlineSeconds = serviceReadTimeoutSeconds + 30;
inline constexpr std::time_t cupsJobDeadlineSeconds = cupsJobReadTimeoutSeconds + 30;
// What is read of one answer of the service at most. An answer beyond any of them counts as
// an answer that cannot be read, and nothing past the bound is taken from the connection.
// Interim answers (1xx) before the final one belong to the head and count against its bounds.
// A line of the head, its line feed included.
inline constexpr std::size_t answerLineLimit = 8192;
// The head from its first byte up to and with the empty line that ends the final answer's.
inline constexpr std::size_t answerHeadLimit = 65536;
// The header lines after the status lines, of the interim answers and the final one together.
inline constexpr std::size_t answerHeaderLinesLimit = 100;
// The whole answer, head and body as they come over the connection.
inline constexpr std::size_t answerSizeLimit = 1048576;  // 1 MiB
// The deepest nesting of arrays and objects read in an answer of the service; a deeper answer
// is refused unread, since the JSON reader descends one call per level and would run out of stack.
inline constexpr std::size_t serviceAnswerNestingLimit = 512;

// Where the filter leaves its traces, which zrk-print-agent-check reads too.
// Only printers whose device URI contains this text belong to the agent.
inline const char* zrkBackendUrl = "zrk://";
// The scheduler's spool folder for temporary files; the job backups go here, named by this prefix
// and the job id.
inline const char* cupsTempoFolder = "/var/spool/cups/tmp";
inline const char* backupFilePrefix = "tmp-zrk-job-";
// The printer-state-reasons keyword the filter puts on a queue whose job could not reach the
// service, and takes off again with the next job of that queue that reaches it: CUPS shows it
// among the printer's alerts (lpstat -l -p) for as long as the service cannot be reached.
inline const char* serviceUnreachableReason = "zrk-service-unreachable-warning";

// A queue whose PPD holds this keyword with this value accounts strictly (common/QueueAccounting.h).
inline const char* accountingKeyword = "*zrkAccounting:";
inline const char* strictAccounting = "strict";
// A strict queue's job that waits for the service stops this long before the scheduler would
// cancel it for its time (MaxJobTime), or a quarter of that time when that is shorter.
inline constexpr std::time_t jobTimeMarginSeconds = 60;

// The exit status of both programs when CUPS did not start them with the arguments it passes a
// filter or a notifier: the value of EINVAL.
inline constexpr int invalidArgumentsExitStatus = 22;

}  // namespace AgentUnix::Constants
