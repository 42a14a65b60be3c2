/*
 * Sorts the faults of an answer into broken bounds and malformed heads, and puts each into words,
 * with the limits taken from Constants so that the text follows the values in force.
 */
#include "common/AnswerFault.h"

#include <fmt/format.h>

#include "common/Constants.h"

namespace AgentUnix::IPC {

// A new bound in AnswerFault must be added here as well, or it counts as a malformed head.
bool IsBound(AnswerFault fault) {
  return fault == AnswerFault::LineBound || fault == AnswerFault::HeadBound || fault == AnswerFault::HeaderLinesBound ||
         fault == AnswerFault::SizeBound;
}

std::string DescribeFault(AnswerFault fault) {
  switch (fault) {
    case AnswerFault::LineBound:
      return fmt::format("answer line longer than {} bytes", Constants::answerLineLimit);
    case AnswerFault::HeadBound:
      return fmt::format("answer head longer than {} bytes", Constants::answerHeadLimit);
    case AnswerFault::HeaderLinesBound:
      return fmt::format("answer head with more than {} header lines", Constants::answerHeaderLinesLimit);
    case AnswerFault::SizeBound:
      return fmt::format("answer longer than {} bytes", Constants::answerSizeLimit);
    case AnswerFault::NoHeaderLine:
      return "answer head with a line that is no header line";
    case AnswerFault::LengthNotANumber:
      return "answer head with a Content-Length that is not a number";
    case AnswerFault::LengthsDiffer:
      return "answer head with Content-Length values that differ";
    // None leaves the switch for the last return, which also gives a text for a value outside the
    // enumeration.
    case AnswerFault::None:
      break;
  }
  return "answer that can be read";
}

}  // namespace AgentUnix::IPC
