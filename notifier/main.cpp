// zrk-notifier: the CUPS notifier of the print agent. The scheduler starts it for the
// subscription whose recipient URI is "zrk-notifier://":
//   zrk-notifier recipient-uri user-data
// and writes its IPP event notifications to standard input, one after another, for as long as
// the subscription lives. Every event that says a printer was added, modified or deleted is
// passed on to the print agent service as a change of the CUPS configuration; one the service
// could not be told of is owed to it, and told again later (notifier/ChangeReport.h). It selects no
// locale: its lines, the texts of the system's errors among them, stay in the C locale and read
// as the manual page quotes them on every server.
#include <cups/ipp.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "posix/ReadableWithin.h"

#include "common/Constants.h"
#include "common/Log.h"
#include "common/Signals.h"
#include "common/Text.h"
#include "notifier/ChangeReport.h"
#include "notifier/EventMessage.h"
#include "notifier/OwedChange.h"

using namespace AgentUnix;

// Reports a printer change to the service. The message is the whole notification; the event
// name alone decides. Any other event is the next chance to tell the service of a change it is
// owed: it may have come back since the last attempt.
void ProcessEvent(ipp_t* /*message*/, const std::string& event, Notifier::OwedChange& owed) {
  if (Text::ContainsIgnoreCase(event, "printer-modified") || Text::ContainsIgnoreCase(event, "printer-added") ||
      Text::ContainsIgnoreCase(event, "printer-deleted")) {
    Notifier::ReportPrinterChange(event, owed);
  } else if (owed.Owed()) {
    Notifier::ReportOwedChange(owed);
  }
}

namespace {

// The scheduler passes the recipient URI and the user data; the URI must name this notifier.
bool ArgumentsAccepted(int argc, char** argv) { return argc == 3 && Text::ContainsIgnoreCase(argv[1], "zrk-notifier"); }

// The refusal in plain words.
std::string WhyRefused(int argc, char** argv) {
  if (argc != 3) {
    return fmt::format("CUPS runs it with 2 arguments (the recipient URI and the user data), not {}", argc - 1);
  }
  if (argv[1][0] == '\0') {
    return "its recipient URI is empty";
  }
  return fmt::format("its recipient URI {} does not name zrk-notifier", argv[1]);
}

}  // namespace

int main(int argc, char** argv) {
  // Before the first log line: when nobody reads standard error any more, a line must fail,
  // not end the program with the job or the event still in hand.
  Signals::IgnoreBrokenPipes();
  if (!ArgumentsAccepted(argc, argv)) {
    Log::Error(" [notifier] Invalid args");
    Log::CupsError("zrk-notifier stops: {}; no printer change reaches the print agent service", WhyRefused(argc, argv));
    return Constants::invalidArgumentsExitStatus;
  }
  Log::Debug(" [notifier] Starting zrk-notifier");
  std::setbuf(stderr, nullptr);

  // One message per pass; the scheduler closing standard input, or bytes that are no IPP
  // message, end the program. A message cut short is never handed on. While a change is owed, the
  // wait between two messages ends when the service is to be asked again; a message begun is
  // always read to its end.
  Notifier::OwedChange owed;
  for (;;) {
    if (owed.Owed() && !Posix::ReadableWithin(STDIN_FILENO, owed.UntilDue())) {
      Notifier::ReportOwedChange(owed);
      continue;
    }
    const Notifier::IppMessage message = Notifier::NewMessage();
    const ipp_state_t state = Notifier::ReadMessage(STDIN_FILENO, message.get());
    if (state == IPP_STATE_ERROR) {
      Log::Error(" [notifier] IPP_ERROR");
      Notifier::TellChangeStillOwed(owed);
      return 0;
    }
    if (state != IPP_STATE_DATA) {
      Log::Error(" [notifier] IPP_IDLE");
      Notifier::TellChangeStillOwed(owed);
      return 0;
    }
    if (const auto event = Notifier::EventName(message.get())) {
      Log::Debug(" [notifier] Received event {}", *event);
      ProcessEvent(message.get(), *event, owed);
    }
  }
}
