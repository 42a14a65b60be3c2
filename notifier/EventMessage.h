#pragma once

#include <cups/ipp.h>

#include <memory>
#include <optional>
#include <string>

#include "scheduler-client/LibCups.h"

// One IPP event message as the scheduler writes it to the notifier's standard input.
namespace AgentUnix::Notifier {

// Freed with libcups's own function (LibCups::IppDeleter), whatever state reading left it in.
using IppMessage = std::shared_ptr<ipp_t>;

// A fresh, empty message, owned from the start so that no way out of a pass leaks it.
IppMessage NewMessage();

// Reads one whole message from the descriptor into the empty message. Returns IPP_STATE_DATA
// when the message is complete, or the state (IPP_STATE_ERROR, IPP_STATE_IDLE) that ended reading.
ipp_state_t ReadMessage(int fd, ipp_t* message);

// The first value of the message's keyword attribute "notify-subscribed-event", or nothing when
// the message has no such keyword or its value holds no text.
std::optional<std::string> EventName(ipp_t* message);

}  // namespace AgentUnix::Notifier
