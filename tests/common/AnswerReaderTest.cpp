// The reading of an answer of the service, fed to the reader as the connection gives it: byte by
// byte, in odd pieces and in blocks. What every version of the HTTP library is then handed (one
// plain answer), the interim answers it skips, the head's lines as HTTP/1.1 has a client read
// them, the body as its head delimits it, and the bounds of an answer on the bytes as they came.
#include <gmock/gmock.h>

#include <optional>
#include <string>

#include "DocumentedNumbers.h"
#include "ProductPrinters.h"
#include "RowName.h"

#include "common/AnswerReader.h"

namespace {

using AgentUnix::IPC::AnswerFault;
using AgentUnix::IPC::AnswerReader;
using Part = AnswerReader::Part;
using Progress = AnswerReader::Progress;
namespace Documented = ZrkTest::Documented;

// The limits come from the tests' own namespace and not from the reader. A reader with another
// limit therefore fails either the row at the limit or the one just beyond it.
constexpr std::size_t lineLimit = Documented::answerLineLimit;
constexpr std::size_t headLimit = Documented::answerHeadLimit;
constexpr std::size_t sizeLimit = Documented::answerSizeLimit;
constexpr std::size_t headerLinesLimit = Documented::answerHeaderLinesLimit;

// A line of the given length, line feed included.
std::string StatusLine(std::size_t length) { return "HTTP/1.1 200 " + std::string(length - 15, 'x') + "\r\n"; }
// The 10 bytes taken off are "X-Note: " and the line end, so the length must be at least 10; the
// unsigned subtraction would wrap below that.
std::string HeaderLine(std::size_t length) { return "X-Note: " + std::string(length - 10, 'a') + "\r\n"; }
// Short lines of 20 bytes, so that their number breaks a bound before their total length does.
std::string HeaderLines(std::size_t count) {
  std::string lines;
  for (std::size_t i = 0; i < count; ++i) lines += HeaderLine(20);
  return lines;
}
// Header lines of 1000 bytes up to the given head length, the empty line included.
std::string HeadOfLength(std::size_t length) {
  // For a length of 2500 the status line gives 100 bytes and the loop adds two lines, to 2100; a
  // third would leave no room for the empty line.
  std::string head = StatusLine(100);
  while (head.size() + 1000 + 2 <= length) head += HeaderLine(1000);
  // Makes the length exact: 2500 - 2100 - 2 = 398 bytes here, and the empty line added below
  // brings the head to 2500.
  head += HeaderLine(length - head.size() - 2);
  return head + "\r\n";
}

// What the reader made of an answer fed in pieces of one size, the connection closed after it
// unless the answer was in (or had failed) by then.
struct Reading {
  // More is also the state before the first byte, which lets the loop of ReadIn start and an empty
  // answer go straight to the close.
  Progress progress = Progress::More;
  // Tells an answer that was complete, or had failed, by its own bytes from one that was decided
  // only when the connection closed. A client that waits for the close without need would hang on
  // a connection kept open.
  bool endedByTheClose = false;
  AnswerFault fault = AnswerFault::None;
  // Stays empty unless the reading is Done.
  std::string plain;
};

// Plays the connection's part: it hands over the pieces in order, stops as soon as the reader
// wants no more, and tells it of the close only if it still does. Each call has a reader of its
// own, so nothing carries over from one piece size to the next.
Reading ReadIn(const std::string& answer, std::size_t piece, Part part = Part::Whole) {
  AnswerReader reader(part);
  Reading reading;
  // Bytes after the end of the answer are not offered once the reader is Done; within the last
  // piece they can still arrive, and the reader has to leave them.
  for (std::size_t at = 0; at < answer.size() && reading.progress == Progress::More; at += piece) {
    reading.progress = reader.Take(answer.data() + at, std::min(piece, answer.size() - at));
  }
  // An empty answer never enters the loop, so the close is all the reader gets to see of it.
  if (reading.progress == Progress::More) {
    reading.endedByTheClose = true;
    // The close can complete an answer, such as a body without a length, or fail it, such as one
    // cut short; More is no expected outcome after it.
    reading.progress = reader.TakeEnd();
  }
  reading.fault = reader.Fault();
  // Plain is asked for only after Done, as a failed reading has no answer to hand on.
  if (reading.progress == Progress::Done) reading.plain = reader.Plain();
  return reading;
}

// Single bytes put a call boundary between any two bytes, also between CR and LF. 7 shifts the
// boundaries through the lines, and 4096 brings head and body in one call.
constexpr std::size_t pieces[] = {1, 7, 4096};

// --- The bounds of an answer --------------------------------------------------------------

struct BoundCase : ZrkTest::Row {
  std::string answer;
  // None says only that no bound was broken; the answer may still be one that cannot be read.
  AnswerFault breach;
};

class AnswerReaderBounds : public testing::TestWithParam<BoundCase> {};

TEST_P(AnswerReaderBounds, TellTheBoundTheAnswerBreaks) {
  for (const std::size_t piece : pieces) {
    const Reading reading = ReadIn(GetParam().answer, piece);
    // The fault is compared for each row, but progress only for the rows with a breach. The row
    // with the status 1000 shows why: it breaks no bound, yet a four-digit status is no answer, so
    // its reading need not be Done.
    EXPECT_EQ(reading.fault, GetParam().breach) << "in pieces of " << piece;
    if (GetParam().breach != AnswerFault::None) {
      EXPECT_EQ(reading.progress, Progress::Failed) << "in pieces of " << piece;
      // A server that sends without end must be stopped by the bound itself, not by its closing
      // the connection.
      EXPECT_FALSE(reading.endedByTheClose) << "the bound ends the reading, in pieces of " << piece;
    }
  }
}

// Has no length, so in the rows the body after it lasts until the close and can be made as long as
// a bound needs.
const std::string smallHead = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n";
// Ends with its own empty line, so a whole further head has to follow it.
const std::string interimAnswer = "HTTP/1.1 100 Continue\r\n\r\n";

// A chunked answer of the given length, its trailer one long line.
std::string ChunkedWithATrailerOfLength(std::size_t length) {
  // One chunk of 5 bytes and the last chunk of size 0. The empty line that would end the answer is
  // left out, as the trailer comes before it.
  const std::string chunks = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n";
  // The head and chunks take 60 bytes, so a length of 1000 gives a trailer line of 1000 - 60 - 2 =
  // 938. With the size limit as length this single line is nearly the whole answer and must still
  // pass: the line bound is one of the head, not of the trailer.
  return chunks + HeaderLine(length - chunks.size() - 2) + "\r\n";
}

// Adds whole answers of 27 bytes until the length is reached, so the result can be up to 26 bytes
// longer. They have short lines and no header lines, which leaves the length of the head as the
// bound to break.
std::string InterimAnswersOfLength(std::size_t length) {
  std::string answers;
  while (answers.size() < length) answers += "HTTP/1.1 102 Processing\r\n\r\n";
  return answers;
}

// The bounds count the bytes as they came, also those the reader drops. Interim answers share the
// head's budget: 60 header lines in one and the limit less 60 in the final answer just pass, the
// limit less 59 is one too many. An empty line made of a bare line feed ends the head, so what
// follows it may be long or have many lines. A line that begins with a bare carriage return is no
// empty line and counts as one more header line.
INSTANTIATE_TEST_SUITE_P(
    Bounds, AnswerReaderBounds,
    testing::Values(
        BoundCase{"PlainAnswer", smallHead + R"({"Cancel":false})", AnswerFault::None},
        BoundCase{"StatusLineAtTheLimit", StatusLine(lineLimit) + "\r\n", AnswerFault::None},
        BoundCase{"StatusLineOneBeyond", StatusLine(lineLimit + 1) + "\r\n", AnswerFault::LineBound},
        BoundCase{"StatusLineWithoutEnd", "HTTP/1.1 200 " + std::string(4 * lineLimit, 'x'), AnswerFault::LineBound},
        BoundCase{"HeaderLineAtTheLimit", StatusLine(20) + HeaderLine(lineLimit) + "\r\n", AnswerFault::None},
        BoundCase{"HeaderLineOneBeyond", StatusLine(20) + HeaderLine(lineLimit + 1) + "\r\n", AnswerFault::LineBound},
        BoundCase{"BareLineFeedCountsInItsLine", StatusLine(20) + std::string(lineLimit, 'a') + "\n\r\n",
                  AnswerFault::LineBound},
        BoundCase{"HeadAtTheLimit", HeadOfLength(headLimit), AnswerFault::None},
        BoundCase{"HeadOneBeyond", HeadOfLength(headLimit + 1), AnswerFault::HeadBound},
        BoundCase{"HeaderLinesAtTheLimit", StatusLine(20) + HeaderLines(headerLinesLimit) + "\r\n", AnswerFault::None},
        BoundCase{"HeaderLinesOneBeyond", StatusLine(20) + HeaderLines(headerLinesLimit + 1) + "\r\n",
                  AnswerFault::HeaderLinesBound},
        // A bare line feed is a line end: as an empty line it ends the head, and what follows is body.
        BoundCase{"BareLineFeedEndsTheHeadAfterTheLastHeaderLine",
                  StatusLine(20) + HeaderLines(headerLinesLimit) + "\n\r\n", AnswerFault::None},
        BoundCase{"LineBeginningWithABareCarriageReturnBeyondTheLastHeaderLine",
                  StatusLine(20) + HeaderLines(headerLinesLimit) + "\rX-Note: a\r\n\r\n",
                  AnswerFault::HeaderLinesBound},
        BoundCase{"HeaderLinesAfterABareLineFeedAreBody",
                  StatusLine(20) + "\n" + HeaderLines(2 * headerLinesLimit) + "\r\n", AnswerFault::None},
        BoundCase{"LongLineAfterABareLineFeedIsBody", StatusLine(20) + "\n" + HeaderLine(lineLimit + 1) + "\r\n",
                  AnswerFault::None},
        BoundCase{"LongBodyLinesAreNoHeadLines", smallHead + std::string(3 * headLimit, '['), AnswerFault::None},
        BoundCase{"AnswerAtTheLimit", smallHead + std::string(sizeLimit - smallHead.size(), ' '), AnswerFault::None},
        BoundCase{"AnswerOneBeyond", smallHead + std::string(sizeLimit - smallHead.size() + 1, ' '),
                  AnswerFault::SizeBound},
        BoundCase{"ChunkedAnswerAtTheLimit", ChunkedWithATrailerOfLength(sizeLimit), AnswerFault::None},
        BoundCase{"ChunkedAnswerWithItsTrailerOneBeyond", ChunkedWithATrailerOfLength(sizeLimit + 1),
                  AnswerFault::SizeBound},
        // An interim answer belongs to the head: the bounds of the head count its lines.
        BoundCase{"LongStatusLineAfterAnInterimAnswer", interimAnswer + StatusLine(lineLimit + 1),
                  AnswerFault::LineBound},
        BoundCase{"InterimAnswerWithoutReason", "HTTP/1.0 100\r\n\r\n" + StatusLine(lineLimit + 1),
                  AnswerFault::LineBound},
        BoundCase{"StatusLineAtTheLimitAfterAnInterimAnswer",
                  interimAnswer + StatusLine(lineLimit) + "\r\n" + std::string(2 * lineLimit, 'x'), AnswerFault::None},
        BoundCase{"LongHeaderLineOfAnInterimAnswer", "HTTP/1.1 103 Early Hints\r\n" + HeaderLine(lineLimit + 1),
                  AnswerFault::LineBound},
        BoundCase{"HeaderLinesOfTheInterimAndFinalAnswersAtTheLimit",
                  "HTTP/1.1 103 Early Hints\r\n" + HeaderLines(60) + "\r\n" + StatusLine(20) +
                      HeaderLines(headerLinesLimit - 60) + "\r\n",
                  AnswerFault::None},
        BoundCase{"HeaderLinesOfTheInterimAndFinalAnswersOneBeyond",
                  "HTTP/1.1 103 Early Hints\r\n" + HeaderLines(60) + "\r\n" + StatusLine(20) +
                      HeaderLines(headerLinesLimit - 59) + "\r\n",
                  AnswerFault::HeaderLinesBound},
        BoundCase{"InterimAnswersBeyondTheHead", InterimAnswersOfLength(headLimit) + smallHead, AnswerFault::HeadBound},
        BoundCase{"StatusOfAHundredAndMoreIsNoInterimAnswer",
                  "HTTP/1.1 1000 x\r\n\r\n" + std::string(lineLimit + 1, 'x'), AnswerFault::None}),
    ZrkTest::RowName());

TEST(AnswerFaults, AreNamedInPlainWords) {
  using AgentUnix::IPC::DescribeFault;
  // The wording of the four bounds is taken from the same place as the limits, and that of the
  // other faults is written out here.
  EXPECT_EQ(DescribeFault(AnswerFault::LineBound), Documented::lineBound);
  EXPECT_EQ(DescribeFault(AnswerFault::HeadBound), Documented::headBound);
  EXPECT_EQ(DescribeFault(AnswerFault::HeaderLinesBound), Documented::headerLinesBound);
  EXPECT_EQ(DescribeFault(AnswerFault::SizeBound), Documented::sizeBound);
  EXPECT_EQ(DescribeFault(AnswerFault::NoHeaderLine), "answer head with a line that is no header line");
  EXPECT_EQ(DescribeFault(AnswerFault::LengthNotANumber), "answer head with a Content-Length that is not a number");
  EXPECT_EQ(DescribeFault(AnswerFault::LengthsDiffer), "answer head with Content-Length values that differ");
}

// --- What the library is handed ------------------------------------------------------------

// An answer as the reader reads it: the plain answer it hands on, or the fault of an answer that
// cannot be read, or none at all (no answer came: no status line, a broken chunk, cut short).
struct ReadingCase : ZrkTest::Row {
  std::string answer;
  // No value means that the reading must end as Failed; a value is the exact text handed on, byte
  // for byte.
  std::optional<std::string> plain;
  // Stays None for many failed rows too: a bad status line, a broken chunk and an answer cut short
  // count as no answer. Faults are kept for heads that came but break a rule, such as a line
  // without a colon or a length of -16.
  AnswerFault fault = AnswerFault::None;
  // True for failed and good answers alike. A length of 100 with 16 bytes of body fails at the
  // close, while a body without a length is complete with it. A chunked answer whose last chunk
  // came is also good at the close, even in the middle of its trailer.
  bool needsTheClose = false;  // the answer ends only when the connection closes
  // With Head the answer is complete at the end of its head: the body is not waited for, no length
  // is handed on, and lengths that differ are no fault. A line that is no header line is still
  // one.
  Part part = Part::Whole;
};

class AnswerReading : public testing::TestWithParam<ReadingCase> {};

// A row has one outcome for all piece sizes, so the reader must keep its place within a line, a
// chunk size or a line end from one call to the next.
TEST_P(AnswerReading, HandsOnOnePlainAnswer) {
  const ReadingCase& row = GetParam();
  for (const std::size_t piece : pieces) {
    SCOPED_TRACE("in pieces of " + std::to_string(piece));
    const Reading reading = ReadIn(row.answer, piece, row.part);
    // A row with a plain answer must end as Done and any other as Failed; no row may be left at
    // More.
    EXPECT_EQ(reading.progress, row.plain ? Progress::Done : Progress::Failed);
    // A failed reading leaves its plain text empty, which is what a row without a value is
    // compared with.
    EXPECT_EQ(reading.plain, row.plain.value_or(""));
    EXPECT_EQ(reading.fault, row.fault);
    // Checked both ways: an answer with a length must be in without the close, and one without a
    // length must not be taken as complete before it.
    EXPECT_EQ(reading.endedByTheClose, row.needsTheClose);
  }
}

// 16 bytes long; the lengths in the rows, 10 in hexadecimal for a single chunk and 8 + 8 for two,
// all rest on that. A change of this text means changing them too.
const std::string goOn = R"({"Cancel":false})";
// The form in which most good rows must come out: version 1.1 even for an HTTP/1.0 answer, the
// status without its reason, no other header line, and one length counted from the body. Interim
// answers, folding and chunks have to be gone from it. The answers 204 and 304 get a length of 0,
// whatever their head or the bytes after it say.
const std::string plainGoOn = "HTTP/1.1 200\r\nContent-Length: 16\r\n\r\n" + goOn;
// The last header line, the empty line and the body, so a row can put further header lines before
// it. With a second length of 16 before it the answer is good, with 15 the lengths differ. Lengths
// are compared as numbers: the list 16, 016 is good too. A value folded as 1 and 6 over two lines
// is not joined to 16 but is no number.
const std::string framedGoOn = "Content-Length: 16\r\n\r\n" + goOn;
// Chunked must be the last coding named for the body to be read in chunks: x-none followed by
// chunked is, while "chunked, x-none" lasts until the close. Where chunked applies, a
// Content-Length beside it is ignored, as the row with a length of 3 shows.
const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
// Two chunks of 8 bytes each and the last chunk, without the empty line after it, so a row can add
// a trailer, end the answer or leave it open. After its 8 bytes a chunk must have a line end:
// where the whole 16 bytes follow the size 8, the ninth byte is a quote and the answer fails.
const std::string chunkedGoOn = "8\r\n{\"Cancel\r\n8\r\n\":false}\r\n0\r\n";
// Where a row says no answer came.
const std::optional<std::string> noAnswer;

// One row a line or two, as a table reads.
// clang-format off
const ReadingCase readingCases[] = {
    {"PlainAnswer", "HTTP/1.1 200 OK\r\n" + framedGoOn, plainGoOn},
    {"Http10", "HTTP/1.0 200 OK\r\n" + framedGoOn, plainGoOn},
    {"StatusWithoutReason", "HTTP/1.1 200\r\n" + framedGoOn, plainGoOn},
    {"OtherStatus", "HTTP/1.1 503 Busy\r\nContent-Length: 4\r\n\r\nbusy", "HTTP/1.1 503\r\nContent-Length: 4\r\n\r\nbusy"},
    {"HeadOnly", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{", "HTTP/1.1 200\r\n\r\n", AnswerFault::None, false, Part::Head},
    // --- Interim answers are skipped, whatever they carry ---
    {"Continue", interimAnswer + "HTTP/1.1 200 OK\r\n" + framedGoOn, plainGoOn},
    {"ContinueWithAHeaderLine", "HTTP/1.1 100 Continue\r\nX-Note: a\r\n\r\nHTTP/1.1 200 OK\r\n" + framedGoOn, plainGoOn},
    {"Processing", "HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 200 OK\r\n" + framedGoOn, plainGoOn},
    {"EarlyHints", "HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\nLink: </b.js>; rel=preload\r\n\r\n"
                   "HTTP/1.1 200 OK\r\n" + framedGoOn, plainGoOn},
    {"SeveralInterimAnswers", interimAnswer + "HTTP/1.1 102\r\n\r\nHTTP/1.0 103 Early Hints\r\nLink: </a>\r\n\r\n"
                              "HTTP/1.1 200 OK\r\n" + framedGoOn, plainGoOn},
    {"InterimAnswersBeforeAHeadOnly", "HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 200 OK\r\n\r\n", "HTTP/1.1 200\r\n\r\n",
     AnswerFault::None, false, Part::Head},
    {"InterimAnswerAlone", "HTTP/1.1 102 Processing\r\n\r\n", noAnswer, AnswerFault::None, true},
    {"InterimAnswerLengthsAreNotLookedAt", "HTTP/1.1 103 Early Hints\r\nContent-Length: x\r\n\r\nHTTP/1.1 200 OK\r\n" +
                                           framedGoOn, plainGoOn},
    // --- Lines end at their line feed; a folded line goes on in the next ---
    {"HeaderLineEndingInABareLineFeed", "HTTP/1.1 200 OK\r\nContent-Length: 16\n\r\n" + goOn, plainGoOn},
    {"EveryLineEndingInABareLineFeed", "HTTP/1.1 200 OK\nContent-Type: application/json\nContent-Length: 16\n\n" + goOn,
     plainGoOn},
    {"FoldedLength", "HTTP/1.1 200 OK\r\nContent-Length:\r\n 16\r\n\r\n" + goOn, plainGoOn},
    {"FoldedLengthOverTwoLines", "HTTP/1.1 200 OK\r\nContent-Length:\r\n\t\r\n  16  \r\n\r\n" + goOn, plainGoOn},
    {"FoldedOtherLine", "HTTP/1.1 200 OK\r\nX-Note: a\r\n b\r\n" + framedGoOn, plainGoOn},
    {"LengthFoldedInTheMiddle", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n 6\r\n\r\n" + goOn, noAnswer,
     AnswerFault::LengthNotANumber},
    {"FoldedLineWithNothingBefore", "HTTP/1.1 200 OK\r\n Content-Length: 16\r\n\r\n" + goOn, noAnswer,
     AnswerFault::NoHeaderLine},
    {"LineWithoutAColon", "HTTP/1.1 200 OK\r\nContent-Length 16\r\n\r\n" + goOn, noAnswer, AnswerFault::NoHeaderLine},
    {"BlankBeforeTheColon", "HTTP/1.1 200 OK\r\nContent-Length : 16\r\n\r\n" + goOn, noAnswer,
     AnswerFault::NoHeaderLine},
    {"NoName", "HTTP/1.1 200 OK\r\n: 16\r\n\r\n" + goOn, noAnswer, AnswerFault::NoHeaderLine},
    {"NoHeaderLineInAnInterimAnswer", "HTTP/1.1 100 Continue\r\nnonsense\r\n\r\nHTTP/1.1 200 OK\r\n" + framedGoOn,
     noAnswer, AnswerFault::NoHeaderLine},
    {"NoHeaderLineInAHeadOnly", "HTTP/1.1 200 OK\r\nnonsense\r\n\r\n", noAnswer, AnswerFault::NoHeaderLine, false,
     Part::Head},
    {"BareCarriageReturnInAValueNotLookedAt", "HTTP/1.1 200 OK\r\nX-Note: a\rb\r\n" + framedGoOn, plainGoOn},
    {"BareCarriageReturnInTheLength", "HTTP/1.1 200 OK\r\nContent-Length: 16\r\r\n\r\n" + goOn, noAnswer,
     AnswerFault::LengthNotANumber},
    // --- The length ---
    {"TwoEqualLengths", "HTTP/1.1 200 OK\r\nContent-Length: 16\r\n" + framedGoOn, plainGoOn},
    {"ListOfEqualLengths", "HTTP/1.1 200 OK\r\nContent-Length: 16, 016\r\n\r\n" + goOn, plainGoOn},
    {"TwoDifferentLengths", "HTTP/1.1 200 OK\r\nContent-Length: 15\r\n" + framedGoOn, noAnswer,
     AnswerFault::LengthsDiffer},
    {"ListOfDifferentLengths", "HTTP/1.1 200 OK\r\nContent-Length: 16, 15\r\n\r\n" + goOn, noAnswer,
     AnswerFault::LengthsDiffer},
    {"TwoDifferentLengthsInAHeadOnly", "HTTP/1.1 200 OK\r\nContent-Length: 15\r\n" + framedGoOn,
     "HTTP/1.1 200\r\n\r\n", AnswerFault::None, false, Part::Head},
    {"LengthInWords", "HTTP/1.1 200 OK\r\nContent-Length: sixteen\r\n\r\n" + goOn, noAnswer,
     AnswerFault::LengthNotANumber},
    {"NegativeLength", "HTTP/1.1 200 OK\r\nContent-Length: -16\r\n\r\n" + goOn, noAnswer, AnswerFault::LengthNotANumber},
    {"SignedLength", "HTTP/1.1 200 OK\r\nContent-Length: +16\r\n\r\n" + goOn, noAnswer, AnswerFault::LengthNotANumber},
    {"HexadecimalLength", "HTTP/1.1 200 OK\r\nContent-Length: 0x10\r\n\r\n" + goOn, noAnswer,
     AnswerFault::LengthNotANumber},
    {"EmptyLength", "HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\n" + goOn, noAnswer, AnswerFault::LengthNotANumber},
    {"LengthWithAUnit", "HTTP/1.1 200 OK\r\nContent-Length: 16 bytes\r\n\r\n" + goOn, noAnswer,
     AnswerFault::LengthNotANumber},
    {"LengthInAnyCase", "HTTP/1.1 200 OK\r\ncontent-LENGTH: 16\r\n\r\n" + goOn, plainGoOn},
    {"BytesAfterTheLengthAreLeft", "HTTP/1.1 200 OK\r\n" + framedGoOn + "HTTP/1.1 200 OK\r\n", plainGoOn},
    {"ZeroLength", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nx", "HTTP/1.1 200\r\nContent-Length: 0\r\n\r\n"},
    {"LengthCutShort", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + goOn, noAnswer, AnswerFault::None, true},
    // Read as far as it comes: the size bound or the close ends it.
    {"LengthBeyondAnyNumber", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n{}", noAnswer,
     AnswerFault::None, true},
    {"BodyUntilTheClose", "HTTP/1.1 200 OK\r\n\r\n" + goOn, plainGoOn, AnswerFault::None, true},
    {"NoContentHasNoBody", "HTTP/1.1 204 No Content\r\nContent-Length: 16\r\n\r\n" + goOn,
     "HTTP/1.1 204\r\nContent-Length: 0\r\n\r\n"},
    {"NotModifiedHasNoBody", "HTTP/1.1 304 Not Modified\r\n\r\n" + goOn, "HTTP/1.1 304\r\nContent-Length: 0\r\n\r\n"},
    // --- A chunked body, its trailer read and skipped ---
    {"Chunked", chunkedHead + chunkedGoOn + "\r\n", plainGoOn},
    {"ChunkedWithATrailer", chunkedHead + chunkedGoOn + "X-Checksum: 1\r\nX-Note: a\r\n\r\n", plainGoOn},
    {"ChunkedWithoutTheTrailersEnd", chunkedHead + chunkedGoOn, plainGoOn, AnswerFault::None, true},
    {"ChunkedInTheMiddleOfTheTrailer", chunkedHead + chunkedGoOn + "X-Check", plainGoOn, AnswerFault::None, true},
    {"ChunkedWithExtensions", chunkedHead + "10;name=value ; other\r\n" + goOn + "\r\n0;last\r\n\r\n", plainGoOn},
    {"ChunkedWithBareLineFeeds", "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n10\n" + goOn + "\n0\n\n", plainGoOn},
    {"ChunkSizeInCapitals", chunkedHead + "1A\r\n" + std::string(26, 'x') + "\r\n0\r\n\r\n",
     "HTTP/1.1 200\r\nContent-Length: 26\r\n\r\n" + std::string(26, 'x')},
    {"ChunkedInAnyCase", "HTTP/1.1 200 OK\r\nTransfer-Encoding: CHUNKED\r\n\r\n" + chunkedGoOn + "\r\n", plainGoOn},
    {"ChunkedAfterAnotherCoding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: x-none\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                  chunkedGoOn + "\r\n", plainGoOn},
    {"CodingOverridesTheLength", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                 chunkedGoOn + "\r\n", plainGoOn},
    {"OtherCodingLastLastsUntilTheClose", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, x-none\r\n\r\n" + goOn,
     plainGoOn, AnswerFault::None, true},
    {"ChunkCutShort", chunkedHead + "10\r\n{\"Cancel\"", noAnswer, AnswerFault::None, true},
    {"ChunkSizeThatIsNone", chunkedHead + "zz\r\n", noAnswer},
    {"ChunkSizeWithSomethingAfter", chunkedHead + "10 x\r\n" + goOn + "\r\n0\r\n\r\n", noAnswer},
    {"ChunkWithoutItsLineEnd", chunkedHead + "8\r\n{\"Cancel\":false}\r\n0\r\n\r\n", noAnswer},
    // --- No status line, no answer ---
    {"NoStatusCode", "HTTP/1.1 OK\r\n\r\n", noAnswer},
    {"FourDigitStatus", "HTTP/1.1 2000 OK\r\n\r\n", noAnswer},
    {"NoBlankAfterTheStatus", "HTTP/1.1 200OK\r\n\r\n", noAnswer},
    {"OtherVersion", "HTTP/2 200\r\n\r\n", noAnswer},
    {"NotHttp", "SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n", noAnswer},
    {"FourBytesThenTheClose", "HTTP", noAnswer, AnswerFault::None, true},
    {"HeadCutShort", "HTTP/1.1 200 OK\r\nContent-Len", noAnswer, AnswerFault::None, true},
    {"NothingThenTheClose", "", noAnswer, AnswerFault::None, true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Answers, AnswerReading, testing::ValuesIn(readingCases), ZrkTest::RowName());

TEST(AnswerReader, TakesNothingOnceTheAnswerIsIn) {
  AnswerReader reader(Part::Whole);
  // Done comes with the 16th byte of the body, without the connection being closed.
  EXPECT_EQ(reader.Take(plainGoOn.data(), plainGoOn.size()), Progress::Done);
  // A second answer, as a connection kept open could bring it, must neither be read nor change the
  // state; its length is 16 bytes, counted by hand.
  EXPECT_EQ(reader.Take("HTTP/1.1 500\r\n\r\n", 16), Progress::Done);
  EXPECT_EQ(reader.TakeEnd(), Progress::Done);
  // The input is already in the plain form, so it must come back unchanged, with nothing of the
  // status 500 in it.
  EXPECT_EQ(reader.Plain(), plainGoOn);
}

TEST(AnswerReader, StaysFailedOnceABoundBroke) {
  AnswerReader reader(Part::Whole);
  // Only the line bound is broken, by one byte, so the fault at the end can be no other.
  const std::string line = StatusLine(lineLimit + 1);
  EXPECT_EQ(reader.Take(line.data(), line.size()), Progress::Failed);
  // The line end alone would break nothing, yet Failed is final, and the close below does not turn
  // it into an answer either.
  EXPECT_EQ(reader.Take("\r\n", 2), Progress::Failed);
  EXPECT_EQ(reader.TakeEnd(), Progress::Failed);
  // Still the first fault, after both later calls.
  EXPECT_EQ(reader.Fault(), AnswerFault::LineBound);
}

}  // namespace
