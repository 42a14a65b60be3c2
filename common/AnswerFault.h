#pragma once

#include <string>

namespace AgentUnix::IPC {

// Why an answer of the service that came cannot be read: a bound of an answer it broke, or a
// head that does not say where its body ends. Such an answer is used for nothing.
enum class AnswerFault {
  None,
  LineBound,         // a line of the head longer than Constants::answerLineLimit
  HeadBound,         // the head longer than Constants::answerHeadLimit
  HeaderLinesBound,  // more header lines than Constants::answerHeaderLinesLimit
  SizeBound,         // the whole answer longer than Constants::answerSizeLimit
  NoHeaderLine,      // a line of the head that is neither a header line nor the folded rest of one
  LengthNotANumber,  // a Content-Length that is not a decimal number
  LengthsDiffer,     // Content-Length values that differ
};

// Whether the fault is a bound the answer broke.
bool IsBound(AnswerFault fault);

// The fault in plain words, for the administrator's lines: "answer line longer than 8192 bytes",
// "answer head with Content-Length values that differ", ...
std::string DescribeFault(AnswerFault fault);

}  // namespace AgentUnix::IPC
