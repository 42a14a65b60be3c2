/*
 * Builds an IPP message with the CUPS library, writes it into a string through a callback and puts
 * an HTTP head before it.
 */
#include "IppAnswer.h"

#include <sys/types.h>

namespace ZrkTest {

std::string IppAnswerBytes(ipp_status_t status) {
  ipp_t* answer = ippNew();
  ippSetVersion(answer, 2, 0);
  ippSetStatusCode(answer, status);
  ippSetRequestId(answer, 1);
  // IPP wants the charset first and the natural language second among the operation attributes.
  ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
  ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr, "en");
  std::string body;
  const auto append = [](void* into, ipp_uchar_t* bytes, size_t count) -> ssize_t {
    static_cast<std::string*>(into)->append(reinterpret_cast<const char*>(bytes), count);
    return static_cast<ssize_t>(count);
  };
  // ippWriteIO goes on from the message's state; idle makes it begin with the header.
  ippSetState(answer, IPP_STATE_IDLE);
  ippWriteIO(&body, append, 1, nullptr, answer);
  ippDelete(answer);
  return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

}  // namespace ZrkTest
