#include "notifier/ChangeReport.h"

#include <exception>
#include <optional>

#include "common/IPC.h"
#include "common/Log.h"
#include "notifier/NotifierConstants.h"

namespace AgentUnix::Notifier {
namespace {

// One change report: nothing when it reached the service, otherwise why it did not.
std::optional<std::string> Report() {
  try {
    const IPC::ExchangeResult result = IPC::CupsChange();
    if (result.kind == IPC::ExchangeResult::Kind::Answered) return std::nullopt;
    return IPC::DescribeFailure(result);
  } catch (const std::exception& error) {
    Log::Error(" [notifier] Error: {}", error.what());
    return std::string(error.what());
  }
}

void FollowReached(OwedChange& owed) {
  if (owed.Told()) {
    Log::CupsWarning("The printer changes not passed on have reached the print agent service now");
  }
}

}  // namespace

void ReportPrinterChange(const std::string& event, OwedChange& owed) {
  if (const auto failure = Report()) {
    Log::CupsWarning("The printer change {} is not passed on: {}", event, *failure);
    owed.NotTold(*failure);
    return;
  }
  FollowReached(owed);
}

void ReportOwedChange(OwedChange& owed) {
  Log::Debug(" [notifier] Passing on the printer changes not passed on");
  if (const auto failure = Report()) {
    Log::Debug(" [notifier] Not passed on yet: {}; asking again in {} s or at the next event", *failure,
               Constants::owedChangeRetrySeconds);
    owed.NotTold(*failure);
    return;
  }
  FollowReached(owed);
}

void TellChangeStillOwed(const OwedChange& owed) {
  if (owed.Owed()) {
    Log::CupsWarning(
        "zrk-notifier ends with printer changes not passed on: {}; once the service runs, make a printer change to "
        "pass them on",
        owed.LastCause());
  }
}

}  // namespace AgentUnix::Notifier
