#include "common/AnswerMeter.h"

#include <fmt/format.h>

#include "common/Constants.h"

namespace AgentUnix::IPC {
namespace {

// Enough of a line to tell an empty line and an interim status line ("HTTP/1.1 100 ").
constexpr std::size_t keptLineStart = 13;

bool IsInterimStatusLine(const std::string& start) {
  return (start.rfind("HTTP/1.0 100", 0) == 0 || start.rfind("HTTP/1.1 100", 0) == 0) && start.size() > 12 &&
         (start[12] == ' ' || start[12] == '\r');
}

}  // namespace

std::string DescribeBound(AnswerMeter::Bound bound) {
  switch (bound) {
    case AnswerMeter::Bound::Line:
      return fmt::format("answer line longer than {} bytes", Constants::answerLineLimit);
    case AnswerMeter::Bound::Head:
      return fmt::format("answer head longer than {} bytes", Constants::answerHeadLimit);
    case AnswerMeter::Bound::HeaderLines:
      return fmt::format("answer head with more than {} header lines", Constants::answerHeaderLinesLimit);
    case AnswerMeter::Bound::Size:
      return fmt::format("answer longer than {} bytes", Constants::answerSizeLimit);
    case AnswerMeter::Bound::None:
      break;
  }
  return "answer within its bounds";
}

bool AnswerMeter::Admit(const char* bytes, std::size_t size) {
  if (breach_ != Bound::None) {
    return false;
  }
  if (size > Constants::answerSizeLimit - total_) {
    breach_ = Bound::Size;
    return false;
  }
  if (inHead_) {
    // Walked on a copy of the state: the bytes count only if all of them fit.
    AnswerMeter trial = *this;
    for (std::size_t at = 0; at < size && trial.inHead_; ++at) {
      ++trial.lineLength_;
      const Bound breach = trial.HeadBreach(bytes[at], trial.total_ + at + 1);
      if (breach != Bound::None) {
        breach_ = breach;
        return false;
      }
      if (trial.line_.size() < keptLineStart) {
        trial.line_ += bytes[at];
      }
      if (bytes[at] == '\n') {
        trial.EndLine();
      }
    }
    trial.total_ = total_;
    *this = trial;
  }
  total_ += size;
  return true;
}

AnswerMeter::Bound AnswerMeter::HeadBreach(char byte, std::size_t totalWithIt) const {
  if (lineLength_ > Constants::answerLineLimit) {
    return Bound::Line;
  }
  if (totalWithIt > Constants::answerHeadLimit) {
    return Bound::Head;
  }
  // A line past the last header line allowed may only be the empty line that ends the head:
  // its second byte tells.
  const bool beyondLastHeader = lineIndex_ > Constants::answerHeaderLinesLimit;
  if (beyondLastHeader && lineLength_ == 2 && !(line_ == "\r" && byte == '\n')) {
    return Bound::HeaderLines;
  }
  if (beyondLastHeader && lineLength_ == 1 && byte != '\r') {
    return Bound::HeaderLines;
  }
  return Bound::None;
}

void AnswerMeter::EndLine() {
  if (lineIndex_ == 0) {
    interim_ = IsInterimStatusLine(line_);
  }
  if (lineIndex_ == 1 && interim_) {
    // The line after an interim status line is skipped; the real status line comes next.
    lineIndex_ = 0;
  } else if (line_ == "\r\n") {
    inHead_ = false;
  } else {
    ++lineIndex_;
  }
  line_.clear();
  lineLength_ = 0;
}

}  // namespace AgentUnix::IPC
