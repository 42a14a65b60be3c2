// libzrk-ipp-tools: makes sure the CUPS scheduler holds the subscription that starts
// zrk-notifier for every event, and restarts CUPS after creating it.
#include <cups/cups.h>
#include <cups/http.h>
#include <cups/ipp.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "posix/Descriptor.h"
#include "scheduler-client/LibCups.h"
#include "scheduler-client/SchedulerConstants.h"

#include "common/Signals.h"
#include "ipp-tools/IppToolsConstants.h"

namespace AgentUnix {
namespace {

// Whether the text occurs in what the descriptor reads, searched block by block: the last
// bytes of each block are kept before the next, so a text across two blocks is still found,
// and memory stays the same however long the file is.
bool FileHolds(int fd, const std::string& text) {
  constexpr std::size_t blockSize = 65536;
  std::string window;
  std::vector<char> block(blockSize);
  for (;;) {
    const ssize_t count = read(fd, block.data(), block.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    window.append(block.data(), static_cast<std::size_t>(count));
    if (window.find(text) != std::string::npos) return true;
    window.erase(0, window.size() - std::min(window.size(), text.size() - 1));
  }
}

// True when the scheduler's subscriptions file names the notifier's recipient URI anywhere,
// case-sensitively: a comment or a longer URI counts too. That rule is the library's interface;
// scheduler-client/SubscriptionsFile.h reads the same file as the scheduler's subscription blocks, for
// the package's own programs. It is opened without waiting and read only when it is a regular file, so
// a named pipe or a device at its path can neither hold nor flood the caller. A file that
// cannot be opened or read counts as not naming it.
bool SubscriptionsFileNamesNotifier() {
  const Posix::Descriptor fd(open(Constants::cupsSubscriptionsPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.IsOpen()) {
    return false;
  }
  struct stat info = {};
  if (fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return false;
  }
  return FileHolds(fd.Get(), Constants::zrkNotifierUrl);
}

// Asks the scheduler for a server subscription that delivers all events to zrk-notifier and
// never expires. Neither a missing connection nor the scheduler's answer is an error here:
// libcups falls back to its default connection, and the answer is not examined.
void RequestNotifierSubscription() {
  // httpConnectEncrypt is kept on purpose: it takes the client configuration's defaults as
  // they are, which is what this connection wants.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const LibCups::Connection connection(httpConnectEncrypt(cupsServer(), ippPort(), cupsEncryption()));
#pragma GCC diagnostic pop
  ipp_t* request = ippNewRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "/");
  ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_URI, "notify-recipient-uri", nullptr, Constants::zrkNotifierUrl);
  ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events", nullptr, "all");
  // Without a lease the scheduler would end the subscription after its default lease of a day.
  ippAddInteger(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", 0);
  const LibCups::Ipp response(cupsDoRequest(connection.get(), request, "/"));
}

void RestartCups() {
  // The restart's own outcome is not the library's to judge: the subscription is already
  // requested, and RegisterZrkNotifier returns 0 whatever the command's status.
  [[maybe_unused]] const int ignored = std::system("systemctl restart cups");
}

}  // namespace
}  // namespace AgentUnix

extern "C" __attribute__((visibility("default"))) int RegisterZrkNotifier() {
  try {
    if (AgentUnix::SubscriptionsFileNamesNotifier()) {
      return 0;
    }
    AgentUnix::RequestNotifierSubscription();
    AgentUnix::Signals::SleepFully(AgentUnix::Constants::subscriptionSettleSeconds);
    AgentUnix::RestartCups();
    return 0;
  } catch (const std::exception& failure) {
    // One write for the line, so it cannot be split by other output on the same stream.
    std::cerr << std::string(failure.what()) + '\n' << std::flush;
    return 2;
  }
}
