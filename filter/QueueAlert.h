#pragma once

#include <string>

// The queue's alert while its jobs cannot reach the print agent service: the keyword
// Constants::serviceUnreachableReason among the printer's state reasons, which CUPS shows
// (lpstat -l -p, "Alerts:") from the job that could not reach the service until a later job of
// the same queue reaches it.
namespace AgentUnix::QueueAlert {

// This job could not reach the service.
void ServiceUnreachable();

// This job reached the service: the alert goes, if the queue has it. CUPS tells a filter its
// queue's reasons in PRINTER_STATE_REASONS, so a queue without the alert is told nothing.
void ServiceReached(const std::string& printerStateReasons);

// This job reached the service after it had raised the alert itself: the alert goes.
void ServiceReachedAgain();

}  // namespace AgentUnix::QueueAlert
