// libzrk-ipp-tools: makes sure the CUPS scheduler holds the subscription that starts
// zrk-notifier for every event, and restarts CUPS after creating it.
#include <cups/cups.h>
#include <cups/http.h>
#include <cups/ipp.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "Constants.h"

namespace AgentUnix {
namespace {

// True when the scheduler's subscriptions file names the notifier's recipient URI anywhere,
// case-sensitively. A file that cannot be opened or read counts as not naming it.
bool SubscriptionsFileNamesNotifier() {
  std::ifstream file(Constants::cupsSubscriptionsPath);
  if (!file.is_open()) {
    return false;
  }
  std::ostringstream content;
  content << file.rdbuf();
  return content.str().find(Constants::zrkNotifierUrl) != std::string::npos;
}

struct ConnectionCloser {
  void operator()(http_t* connection) const { httpClose(connection); }
};

// Asks the scheduler for a server subscription that delivers all events to zrk-notifier and
// never expires. Neither a missing connection nor the scheduler's answer is an error here:
// libcups falls back to its default connection, and the answer is not examined.
void RequestNotifierSubscription() {
  // httpConnectEncrypt is kept on purpose: it takes the client configuration's defaults as
  // they are, which is what this connection wants.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const std::unique_ptr<http_t, ConnectionCloser> connection(
      httpConnectEncrypt(cupsServer(), ippPort(), cupsEncryption()));
#pragma GCC diagnostic pop
  ipp_t* request = ippNewRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "/");
  ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_URI, "notify-recipient-uri", nullptr,
               Constants::zrkNotifierUrl);
  ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events", nullptr, "all");
  // Without a lease the scheduler would end the subscription after its default lease of a day.
  ippAddInteger(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", 0);
  ipp_t* response = cupsDoRequest(connection.get(), request, "/");
  if (response != nullptr) {
    ippDelete(response);
  }
}

// Sleeps the whole span even when signals interrupt it.
void SleepFully(std::time_t seconds) {
  timespec remaining{seconds, 0};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

void RestartCups() {
  // The restart's own outcome is not ours to judge: the subscription is already requested.
  static_cast<void>(std::system("systemctl restart cups"));
}

}  // namespace
}  // namespace AgentUnix

extern "C" __attribute__((visibility("default"))) int RegisterZrkNotifier() {
  try {
    if (AgentUnix::SubscriptionsFileNamesNotifier()) {
      return 0;
    }
    AgentUnix::RequestNotifierSubscription();
    AgentUnix::SleepFully(AgentUnix::Constants::subscriptionSettleSeconds);
    AgentUnix::RestartCups();
    return 0;
  } catch (const std::exception& failure) {
    // One write for the line, so it cannot be split by other output on the same stream.
    std::cerr << std::string(failure.what()) + '\n' << std::flush;
    return 2;
  }
}
