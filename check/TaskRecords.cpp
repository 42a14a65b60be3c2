/*
 * Packs findings and records into bytes that can be cut anywhere and joined again. The building
 * block is a field: a four-byte length, lowest byte first, then that many raw bytes, so a text may
 * hold line feeds or zero bytes. A record is one kind byte and one field; an encoded finding is
 * four fields in a fixed order.
 */
#include "check/TaskRecords.h"

namespace AgentUnix::TaskRecords {
namespace {

constexpr std::size_t lengthBytes = 4;

// 300 (0x12C) becomes the bytes 2C 01 00 00.
std::string Length(std::size_t length) {
  std::string bytes(lengthBytes, '\0');
  for (std::size_t at = 0; at < lengthBytes; ++at) bytes[at] = static_cast<char>((length >> (8 * at)) & 0xFF);
  return bytes;
}

std::size_t LengthAt(const std::string& bytes, std::size_t at) {
  std::size_t length = 0;
  for (std::size_t byte = 0; byte < lengthBytes; ++byte) {
    // Without the unsigned char step, a byte of 0x80 or more could sign-extend into the higher
    // bytes.
    length |= static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + byte])) << (8 * byte);
  }
  return length;
}

std::string Field(const std::string& text) { return Length(text.size()) + text; }

// The field at the offset, which then moves past it; nothing when the bytes end first.
std::optional<std::string> NextField(const std::string& bytes, std::size_t& at) {
  if (bytes.size() - at < lengthBytes) return std::nullopt;
  const std::size_t length = LengthAt(bytes, at);
  // Compared with what is left, not added to the offset, so a huge length cannot wrap around.
  if (bytes.size() - at - lengthBytes < length) return std::nullopt;
  std::string field = bytes.substr(at + lengthBytes, length);
  at += lengthBytes + length;
  return field;
}

}  // namespace

std::string Encode(Kind kind, const std::string& bytes) { return static_cast<char>(kind) + Field(bytes); }

std::string EncodeFinding(const Check::Finding& finding) {
  return Field(finding.name) + Field(std::string(1, static_cast<char>('0' + static_cast<int>(finding.status)))) +
         Field(finding.found) + Field(finding.remedy);
}

std::optional<Check::Finding> DecodeFinding(const std::string& bytes) {
  std::size_t at = 0;
  const auto name = NextField(bytes, at);
  const auto status = NextField(bytes, at);
  const auto found = NextField(bytes, at);
  const auto remedy = NextField(bytes, at);
  // A failed NextField leaves the offset where it was, so the later ones fail too: a remedy proves
  // all four fields.
  if (!remedy || status->size() != 1 || (*status)[0] < '0' || (*status)[0] > '3') return std::nullopt;
  return Check::Finding{*name, static_cast<Check::Status>((*status)[0] - '0'), *found, *remedy};
}

std::optional<Record> TakeNext(std::string& buffer) {
  if (buffer.empty()) return std::nullopt;
  std::size_t at = 1;
  std::optional<std::string> bytes = NextField(buffer, at);
  if (!bytes) return std::nullopt;
  Record record{static_cast<Kind>(buffer[0]), std::move(*bytes)};
  // Erased only once the record is whole; until then the buffer stays as it was.
  buffer.erase(0, at);
  return record;
}

}  // namespace AgentUnix::TaskRecords
