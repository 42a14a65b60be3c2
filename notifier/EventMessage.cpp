#include "notifier/EventMessage.h"

namespace AgentUnix::Notifier {

IppMessage NewMessage() { return IppMessage(ippNew(), LibCups::IppDeleter{}); }

ipp_state_t ReadMessage(int fd, ipp_t* message) {
  ipp_state_t state = IPP_STATE_IDLE;
  do {
    state = ippReadFile(fd, message);
  } while (state == IPP_STATE_HEADER || state == IPP_STATE_ATTRIBUTE);
  return state;
}

std::optional<std::string> EventName(ipp_t* message) {
  // Only the keyword form names the event: the same name under another value tag is not it.
  ipp_attribute_t* attribute = ippFindAttribute(message, "notify-subscribed-event", IPP_TAG_KEYWORD);
  if (attribute == nullptr) {
    return std::nullopt;
  }
  // A keyword attribute can still hand back no text (a value left unset); that names nothing.
  const char* name = ippGetString(attribute, 0, nullptr);
  if (name == nullptr) {
    return std::nullopt;
  }
  return std::string(name);
}

}  // namespace AgentUnix::Notifier
