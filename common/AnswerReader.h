#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/AnswerFault.h"
#include "common/AnswerHead.h"

namespace AgentUnix::IPC {

// Reads one answer of the service from the bytes as they come over the connection, so that the
// HTTP library is never handed the service's own bytes but one plain answer that every version
// of it reads alike: the final status, and the body when it is read, with its exact length
// ("HTTP/1.1 200\r\nContent-Length: 16\r\n\r\n{"Cancel":false}"). So:
//   - interim answers (1xx) before the final one are skipped, header lines and all;
//   - a line ends at its line feed, a carriage return before it dropped; a folded header line
//     goes on in the next; a header line that is none makes the answer one that cannot be read;
//   - the body ends as its head says (AnswerHead), and a chunked body's trailer is read and
//     skipped;
//   - every bound of an answer holds on the bytes as they came: each line of the head, interim
//     answers' lines included, within Constants::answerLineLimit; all of the head up to the
//     empty line that ends the final one within answerHeadLimit and with no more header lines
//     than answerHeaderLinesLimit; the whole answer, when its body is read, within
//     answerSizeLimit. No byte past a bound is taken.
class AnswerReader {
 public:
  enum class Part {
    Head,   // the final answer's status line and header lines; the body is not looked at
    Whole,  // the body too
  };
  enum class Progress {
    More,    // the answer goes on
    Done,    // the answer is in: Plain()
    Failed,  // the answer cannot be had: Fault() tells whether one came that cannot be read
  };

  explicit AnswerReader(Part part) : part_(part) {}

  // Takes the next bytes of the connection. Once the answer is in, or has failed, the rest is left.
  Progress Take(const char* bytes, std::size_t size);
  // The service closed the connection: a body that lasts until the close is whole, and so is a
  // chunked body whose last chunk came; anything else is cut short.
  Progress TakeEnd();

  // Once Done: the answer as the HTTP library is to read it.
  std::string Plain() const;
  // Once Failed: the bound the answer broke or the fault of its head; None when no answer came
  // (no status line, a broken chunk, cut short).
  AnswerFault Fault() const { return fault_; }

 private:
  enum class Phase {
    StatusLine,
    HeaderLine,
    Length,      // the body, lengthLeft_ bytes more
    UntilClose,  // the body, up to the close
    ChunkSize,   // a chunk's size line
    ChunkData,   // a chunk's data, lengthLeft_ bytes more
    ChunkEnd,    // the line end after a chunk's data
    Trailer,     // the trailer's lines after the last chunk, up to an empty line
    Done,
    Failed,
  };

  bool InHead() const { return phase_ == Phase::StatusLine || phase_ == Phase::HeaderLine; }
  // One byte of the head; a fault when it breaks a bound of the head.
  AnswerFault TakeHeadByte(char byte);
  void EndHeadLine(const std::string& line);
  void EndHead();
  void StartBody(const BodyFraming& framing);
  // Up to size bytes of the body as they are; how many were taken.
  std::size_t TakeBodyBytes(const char* bytes, std::size_t size);
  // One byte of a line of the chunked coding.
  void TakeChunkLineByte(char byte);
  void EndChunkLine(const std::string& line);
  void Fail(AnswerFault fault);
  // The line taken so far, without its line end, and a fresh start for the next.
  std::string EndLine();

  Part part_;
  Phase phase_ = Phase::StatusLine;
  AnswerFault fault_ = AnswerFault::None;
  std::size_t total_ = 0;  // bytes taken so far
  std::size_t headerLines_ = 0;
  std::string line_;  // the line being taken, line feed included once it came
  std::string status_;
  HeaderFields fields_;
  std::uint64_t lengthLeft_ = 0;
  std::string body_;
};

}  // namespace AgentUnix::IPC
