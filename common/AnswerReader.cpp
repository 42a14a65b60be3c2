/*
 * Reads one answer from bytes that arrive in pieces of any size, as a state machine held in
 * phase_. Head bytes gather in line_ until a line feed, the finished head chooses the body's
 * phase, and body bytes go to body_ with any chunk framing removed. total_ counts the bytes taken,
 * including interim heads and chunk lines, and is held against the limits before a byte is stored.
 * Done and Failed are final: later bytes are ignored.
 */
#include "common/AnswerReader.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "common/Constants.h"

namespace AgentUnix::IPC {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The size of a chunk's size line ("1a", "1a;name=value"); none when the line is not one. A size
// that does not fit counts as the largest that does: the size bound ends it.
std::optional<std::uint64_t> ChunkSizeOf(const std::string& line) {
  constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t size = 0;
  std::size_t at = 0;
  for (; at < line.size() && HexValue(line[at]) >= 0; ++at) {
    // Once the size is the largest value it stays there, as that exceeds the tested limit for any
    // further digit. "1a" gives 1, then 1 * 16 + 10 = 26.
    size = size > (largest >> 4) ? largest : (size << 4) | static_cast<std::uint64_t>(HexValue(line[at]));
  }
  if (at == 0) return std::nullopt;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  // After the digits and any blanks only an extension may follow, so "1a ;x" is taken and "1ag" is
  // not.
  if (at < line.size() && line[at] != ';') return std::nullopt;
  return size;
}

}  // namespace

AnswerReader::Progress AnswerReader::Take(const char* bytes, std::size_t size) {
  std::size_t at = 0;
  while (at < size && phase_ != Phase::Done && phase_ != Phase::Failed) {
    if (InHead()) {
      const AnswerFault breach = TakeHeadByte(bytes[at]);
      if (breach != AnswerFault::None) {
        // The offending byte is neither stored nor counted; the failed phase ends the loop.
        Fail(breach);
      } else if (bytes[at++] == '\n') {
        EndHeadLine(EndLine());
      }
    } else if (phase_ == Phase::Length || phase_ == Phase::ChunkData || phase_ == Phase::UntilClose) {
      at += TakeBodyBytes(bytes + at, size - at);
    } else {
      TakeChunkLineByte(bytes[at++]);
    }
  }
  if (phase_ == Phase::Done) return Progress::Done;
  return phase_ == Phase::Failed ? Progress::Failed : Progress::More;
}

// The close is a proper end for a body without a length, and is accepted in the trailer because
// the last chunk has already come. Anywhere else the answer was cut short.
AnswerReader::Progress AnswerReader::TakeEnd() {
  if (phase_ == Phase::UntilClose || phase_ == Phase::Trailer) {
    phase_ = Phase::Done;
  } else if (phase_ != Phase::Done && phase_ != Phase::Failed) {
    Fail(AnswerFault::None);
  }
  return phase_ == Phase::Done ? Progress::Done : Progress::Failed;
}

// Rebuilds a simple answer from what was read. The original header fields are left out, since
// body_ no longer has its chunk framing; the length is that of the bytes held.
std::string AnswerReader::Plain() const {
  std::string plain = "HTTP/1.1 " + status_ + "\r\n";
  if (part_ == Part::Whole) plain += "Content-Length: " + std::to_string(body_.size()) + "\r\n";
  return plain + "\r\n" + body_;
}

AnswerFault AnswerReader::TakeHeadByte(char byte) {
  if (line_.size() + 1 > Constants::answerLineLimit) return AnswerFault::LineBound;
  if (total_ + 1 > Constants::answerHeadLimit) return AnswerFault::HeadBound;
  // A line past the last header line allowed may only be the empty line that ends the head.
  if (phase_ == Phase::HeaderLine && headerLines_ >= Constants::answerHeaderLinesLimit) {
    // The empty line may be a bare line feed or a carriage return and a line feed, so a first
    // carriage return is let through and the next byte decides.
    const bool emptyLineGoesOn = line_.empty() ? byte == '\r' || byte == '\n' : line_ == "\r" && byte == '\n';
    if (!emptyLineGoesOn) return AnswerFault::HeaderLinesBound;
  }
  line_ += byte;
  ++total_;
  return AnswerFault::None;
}

void AnswerReader::EndHeadLine(const std::string& line) {
  if (phase_ == Phase::StatusLine) {
    const std::optional<std::string> status = StatusCodeOf(line);
    if (!status) {
      Fail(AnswerFault::None);
      return;
    }
    status_ = *status;
    // Fields of an interim answer must not decide the framing of the answer after it. headerLines_
    // and total_ run on, so the limits cover all the heads together.
    fields_ = HeaderFields();
    phase_ = Phase::HeaderLine;
  } else if (line.empty()) {
    EndHead();
  } else {
    // Folded lines count towards the limit too.
    ++headerLines_;
    if (!fields_.Take(line)) Fail(AnswerFault::NoHeaderLine);
  }
}

// An interim answer's head is followed by the next answer's status line.
void AnswerReader::EndHead() {
  if (IsInterim(status_)) {
    phase_ = Phase::StatusLine;
  } else if (part_ == Part::Head) {
    phase_ = Phase::Done;
  } else {
    StartBody(fields_.FramingFor(status_));
  }
}

void AnswerReader::StartBody(const BodyFraming& framing) {
  switch (framing.kind) {
    case BodyFraming::Kind::Empty:
      phase_ = Phase::Done;
      return;
    case BodyFraming::Kind::Length:
      lengthLeft_ = framing.length;
      // A length of 0 is done at once; otherwise the reader would ask for more bytes on a
      // connection that may stay open and silent.
      phase_ = framing.length == 0 ? Phase::Done : Phase::Length;
      return;
    case BodyFraming::Kind::Chunked:
      phase_ = Phase::ChunkSize;
      return;
    case BodyFraming::Kind::UntilClose:
      phase_ = Phase::UntilClose;
      return;
    case BodyFraming::Kind::Unreadable:
      break;
  }
  Fail(framing.fault);
}

std::size_t AnswerReader::TakeBodyBytes(const char* bytes, std::size_t size) {
  const bool counted = phase_ != Phase::UntilClose;
  // The minimum is taken in 64 bits, so a large length is not cut down before it is compared.
  // Bytes beyond the length are left alone.
  const std::size_t count = counted ? static_cast<std::size_t>(std::min<std::uint64_t>(size, lengthLeft_)) : size;
  if (count > Constants::answerSizeLimit - total_) {
    Fail(AnswerFault::SizeBound);
    // Nothing is consumed, but the failed phase keeps Take from looping on the same bytes.
    return 0;
  }
  body_.append(bytes, count);
  total_ += count;
  if (counted) {
    lengthLeft_ -= count;
    // A Content-Length body is complete here; a chunk still has its own line end to come.
    if (lengthLeft_ == 0) phase_ = phase_ == Phase::Length ? Phase::Done : Phase::ChunkEnd;
  }
  return count;
}

void AnswerReader::TakeChunkLineByte(char byte) {
  // Size lines and trailer lines have no limit of their own, so the limit of the whole answer is
  // what bounds line_.
  if (total_ + 1 > Constants::answerSizeLimit) {
    Fail(AnswerFault::SizeBound);
    return;
  }
  line_ += byte;
  ++total_;
  if (byte == '\n') EndChunkLine(EndLine());
}

// A chunk's data ends with a line end of its own; the chunk of size 0 is the last, and the
// trailer's lines after it are not looked at.
void AnswerReader::EndChunkLine(const std::string& line) {
  // For "4", "Wiki", an empty line, "0" and an empty line, the phases run ChunkSize, ChunkData,
  // ChunkEnd, ChunkSize, Trailer, Done.
  if (phase_ == Phase::ChunkSize) {
    const std::optional<std::uint64_t> size = ChunkSizeOf(line);
    if (!size) {
      Fail(AnswerFault::None);
    } else {
      lengthLeft_ = *size;
      phase_ = *size == 0 ? Phase::Trailer : Phase::ChunkData;
    }
  } else if (phase_ == Phase::ChunkEnd && !line.empty()) {
    Fail(AnswerFault::None);
  } else if (phase_ == Phase::ChunkEnd) {
    phase_ = Phase::ChunkSize;
  } else if (line.empty()) {
    phase_ = Phase::Done;
  }
}

void AnswerReader::Fail(AnswerFault fault) {
  phase_ = Phase::Failed;
  fault_ = fault;
}

std::string AnswerReader::EndLine() {
  std::string line = std::move(line_);
  // A moved-from string has no specified content, so it is cleared before the next line gathers in
  // it.
  line_.clear();
  if (!line.empty() && line.back() == '\n') line.pop_back();
  // One carriage return at most is removed; a second one stays part of the line.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace AgentUnix::IPC
