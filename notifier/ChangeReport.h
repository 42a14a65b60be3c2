#pragma once

#include <string>

#include "notifier/OwedChange.h"

// Telling the print agent service that the CUPS configuration changed (IPC::CupsChange), for a
// printer event or for a change the service is owed, and what the administrator is told of it.
// Failures of a report end here, so the caller goes on with the next event; a report that does
// not reach the service leaves a change owed, and any report that reaches it settles what was.
namespace AgentUnix::Notifier {

// The event's own report. One that does not reach the service is told to the administrator.
void ReportPrinterChange(const std::string& event, OwedChange& owed);

// The owed change, told again. One more failure is told only among the notifier's own lines: the
// administrator was told of the change that was missed, and is told when it reaches the service.
void ReportOwedChange(OwedChange& owed);

// At the end of the input: a change still owed is the administrator's last line, since nothing
// tells it afterwards.
void TellChangeStillOwed(const OwedChange& owed);

}  // namespace AgentUnix::Notifier
