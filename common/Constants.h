#pragma once

#include <cstddef>
#include <ctime>

// Every fixed name, path and address of the system. There is no configuration file:
// an administrator who needs other values changes them here and rebuilds.
namespace AgentUnix::Constants {

// The print agent service, reached over plain HTTP on the loopback interface.
inline const char* serviceHttpUrl = "http://127.0.0.1:56564";
inline const char* billingExistsApi = "/api/v1/BillingExists";
inline const char* backendActionApi = "/api/v1/BackendAction";
inline const char* cupsJobApi = "/api/v1/CupsJob";
inline const char* cancelJobApi = "/api/v1/CancelJob";
inline const char* endCupsJobApi = "/api/v1/EndCupsJob";
inline const char* cupsChangeApi = "/api/v1/CupsChange";
// The same address as the administrator's lines name it: host and port of serviceHttpUrl.
inline const char* serviceAddress = "127.0.0.1:56564";
// How long a call waits for data from the service. The job report waits far longer, since the
// service may ask a person before it decides.
inline constexpr std::time_t serviceReadTimeoutSeconds = 30;
inline constexpr std::time_t cupsJobReadTimeoutSeconds = 1200;
// What is read of one answer of the service at most. An answer beyond any of them counts as
// an answer that cannot be read, and nothing past the bound is taken from the connection.
// A line of the status line and header block, line feed included: the HTTP library's own
// limit for a header line; its status-line parser also descends once per byte of the line.
inline constexpr std::size_t answerLineLimit = 8192;
// The status line and the whole header block, up to and with the empty line that ends it.
inline constexpr std::size_t answerHeadLimit = 65536;
// The header lines after the status line: newer versions of the HTTP library refuse more on
// their own, and an answer they refuse must fare as one beyond this bound on every version.
inline constexpr std::size_t answerHeaderLinesLimit = 100;
// The whole answer, head and body as they come over the connection.
inline constexpr std::size_t answerSizeLimit = 1048576;  // 1 MiB
// The deepest nesting of arrays and objects read in an answer of the service; a deeper answer
// is refused unread, since the JSON reader descends one call per level and would run out of stack.
inline constexpr std::size_t serviceAnswerNestingLimit = 512;

// The printer-state-reasons keyword the filter puts on a queue whose job could not reach the
// service, and takes off again with the next job of that queue that reaches it: CUPS shows it
// among the printer's alerts (lpstat -l -p) for as long as the service cannot be reached.
inline const char* serviceUnreachableReason = "zrk-service-unreachable-warning";

// A job whose options carry this tag was already handled on the client side.
inline const char* alreadyProcessedTag = "zrk-already-processed";
// Only printers whose device URI contains this text belong to the agent.
inline const char* zrkBackendUrl = "zrk://";

// The scheduler's spool folder for temporary files; the job backups go here.
inline const char* cupsTempoFolder = "/var/spool/cups/tmp";

// Standard input is read in chunks of this size, kept in memory until the job is decided.
inline constexpr std::size_t stdinChunkSize = 25165824;  // 24 MiB
// Only the first bytes of the job are searched for the PDF marker.
inline constexpr std::size_t pdfSearchWindow = 5000;
// After a hold-back answer the filter waits this long for CUPS to stop it, then fails the job.
inline constexpr std::time_t holdBackWaitSeconds = 10;

// The exit status of both programs when CUPS did not start them with the arguments it passes a
// filter or a notifier: the value of EINVAL.
inline constexpr int invalidArgumentsExitStatus = 22;

// The scheduler's subscriptions file, and the recipient URI that makes it start zrk-notifier.
// Both are part of the interface of libzrk-ipp-tools, so they stay visible when it hides the rest.
__attribute__((visibility("default"))) inline const char* cupsSubscriptionsPath =
    "/etc/cups/subscriptions.conf";
__attribute__((visibility("default"))) inline const char* zrkNotifierUrl = "zrk-notifier://";
// The local scheduler's own socket; zrk-cancel-notifier-subscriptions asks that scheduler, and
// no other, to cancel zrk-notifier's subscriptions.
inline const char* cupsDomainSocketPath = "/run/cups/cups.sock";
// After requesting that subscription, the scheduler is given this long before CUPS is restarted.
inline constexpr std::time_t subscriptionSettleSeconds = 2;

}  // namespace AgentUnix::Constants
