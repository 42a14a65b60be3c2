#pragma once

// The local CUPS scheduler's fixed places, as the library, the notifier's subscription and the
// package's own programs meet them.
namespace AgentUnix::Constants {

// The scheduler's subscriptions file, and the recipient URI that makes it start zrk-notifier.
// Both are part of the interface of libzrk-ipp-tools, so they stay visible when it hides the rest.
__attribute__((visibility("default"))) inline const char* cupsSubscriptionsPath = "/etc/cups/subscriptions.conf";
__attribute__((visibility("default"))) inline const char* zrkNotifierUrl = "zrk-notifier://";

// The local scheduler's own socket. The package's programs ask that scheduler, and no other:
// never the server of the client configuration, which may be another machine's.
inline const char* cupsDomainSocketPath = "/run/cups/cups.sock";

// The scheduler's configuration files.
inline const char* cupsFilesConfPath = "/etc/cups/cups-files.conf";
inline const char* cupsdConfPath = "/etc/cups/cupsd.conf";
// How long the scheduler lets a job be processing when cupsd.conf sets no MaxJobTime (3 h).
inline constexpr long cupsDefaultMaxJobTimeSeconds = 10800;
// The most bytes of a physical line of its configuration files that the scheduler reads as one
// line: its line buffer holds 2048 bytes with the terminating NUL (HTTP_MAX_BUFFER), so the rest
// of a longer line is read as a line of its own.
inline constexpr unsigned long cupsConfigLineBytes = 2047;

}  // namespace AgentUnix::Constants
