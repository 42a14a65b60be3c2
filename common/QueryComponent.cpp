/*
 * Works byte by byte against a fixed ASCII set, so the result does not depend on the locale.
 */
#include "common/QueryComponent.h"

namespace AgentUnix::IPC {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string EncodeQueryComponent(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    // Unsigned, so a byte above 0x7F still shifts to an index from 0 to 15: 0xC3 becomes "%C3".
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte)) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += hex[byte >> 4];
      encoded += hex[byte & 0x0F];
    }
  }
  return encoded;
}

}  // namespace AgentUnix::IPC
