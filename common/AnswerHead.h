#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/AnswerFault.h"

// The head of one answer of the service as HTTP/1.1 has a client read it: a status line, then
// header lines up to an empty line. Each line comes without its line end: the line feed, and a
// carriage return just before it. Of the header fields only those that delimit the body are
// looked at; every header line must still be one.
namespace AgentUnix::IPC {

// The three digits of a status line ("HTTP/1.1 200 OK", "HTTP/1.0 204"); none when the line is
// not one.
std::optional<std::string> StatusCodeOf(const std::string& line);

// Whether the status is that of an interim answer (1xx), which another answer follows.
bool IsInterim(const std::string& status);

// Where the body of an answer ends, as its status and head tell it.
struct BodyFraming {
  enum class Kind {
    Empty,       // the status has no body (204, 304)
    Length,      // Content-Length bytes
    Chunked,     // the chunked transfer coding, up to its last chunk and trailer
    UntilClose,  // up to the closing of the connection
    Unreadable,  // the head does not tell: fault says why
  };
  Kind kind = Kind::UntilClose;
  std::uint64_t length = 0;  // for Length; one that does not fit counts as the largest that does
  AnswerFault fault = AnswerFault::None;
};

// The header lines of one head, as they come.
class HeaderFields {
 public:
  // Takes the next header line. A line that begins with a blank or a tab continues the header line
  // before it (a folded line), with a blank in place of the fold. False when the line is no header
  // line: no name of its own before the colon, or folded with no header line before it.
  bool Take(const std::string& line);
  // Where the body ends for an answer of the status with these header lines.
  BodyFraming FramingFor(const std::string& status) const;

 private:
  struct Field {
    std::string name;
    std::string value;
  };
  bool Has(const char* name) const;
  // The values of every field of the name, in order, each split at its commas and trimmed.
  std::vector<std::string> CommaSeparatedValues(const char* name) const;

  std::vector<Field> fields_;
};

}  // namespace AgentUnix::IPC
