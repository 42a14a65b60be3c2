#pragma once

#include <cstddef>
#include <string>

namespace AgentUnix::IPC {

// Counts the bytes of one answer as they are handed to the HTTP library and tells whether the
// next ones still fit the bounds. The head ends at its first empty line; an interim answer
// ("HTTP/1.1 100 Continue" and the line after it) belongs to the head, since the library reads
// the real status line after it with the same parser.
class AnswerMeter {
 public:
  // The bound an answer broke, if any.
  enum class Bound {
    None,
    Line,         // a line of the status line or header block longer than Constants::answerLineLimit
    Head,         // status line and header block together longer than Constants::answerHeadLimit
    HeaderLines,  // more header lines than Constants::answerHeaderLinesLimit
    Size,         // the whole answer longer than Constants::answerSizeLimit
  };

  // Takes the bytes into the count when all of them fit; otherwise takes none, remembers the
  // bound they would break and returns false (and so for every later call).
  bool Admit(const char* bytes, std::size_t size);
  Bound Breach() const { return breach_; }

 private:
  void EndLine();
  // Whether the byte, taken into the current head line, breaks a bound of the head.
  Bound HeadBreach(char byte, std::size_t totalWithIt) const;

  Bound breach_ = Bound::None;
  std::size_t total_ = 0;
  bool inHead_ = true;
  std::size_t lineIndex_ = 0;  // the line's place in the current status line and headers
  std::string line_;           // the head line read so far, kept up to a few bytes
  std::size_t lineLength_ = 0;
  bool interim_ = false;  // the current status line is "HTTP/1.x 100"
};

// The broken bound in plain words, for the log: "answer line longer than 8192 bytes", ...
std::string DescribeBound(AnswerMeter::Bound bound);

}  // namespace AgentUnix::IPC
