#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "check/Finding.h"

// The records a check's own process sends its parent through a pipe: each a kind, a length and
// that many bytes, so the parent reads them whole however the pipe cuts them.
namespace AgentUnix::TaskRecords {

enum class Kind : char {
  Waiting = 'W',   // the finding's name, a line feed, what it waits for
  Found = 'F',     // a finding (Encode / DecodeFinding)
  HandOn = 'H',    // a value for the checks after it
  Measured = 'M',  // a figure's label, a line feed, its value in decimal
  Failed = 'X',    // the check failed: why
  Finished = 'E',  // the check is done; nothing follows
};

struct Record {
  Kind kind = Kind::Finished;
  std::string bytes;
};

std::string Encode(Kind kind, const std::string& bytes);
std::string EncodeFinding(const Check::Finding& finding);
std::optional<Check::Finding> DecodeFinding(const std::string& bytes);

// Takes the first whole record off the front of the buffer; nothing while it holds none yet.
std::optional<Record> TakeNext(std::string& buffer);

}  // namespace AgentUnix::TaskRecords
