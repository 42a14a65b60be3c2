// The bounds of an answer of the service, counted as the bytes are handed to the HTTP library:
// byte by byte, as its line reader asks for the head, or in blocks, as it reads a body.
#include <gmock/gmock.h>

#include <string>

#include "RowName.h"

#include "common/AnswerMeter.h"
#include "common/Constants.h"

namespace {

using Bound = AgentUnix::IPC::AnswerMeter::Bound;
using AgentUnix::IPC::AnswerMeter;
namespace Constants = AgentUnix::Constants;

// The rows build their answers from these limits, so they move with the constants; the numbers
// themselves are pinned only in the test of the wording at the end.
constexpr std::size_t lineLimit = Constants::answerLineLimit;
constexpr std::size_t headLimit = Constants::answerHeadLimit;
constexpr std::size_t sizeLimit = Constants::answerSizeLimit;
constexpr std::size_t headerLinesLimit = Constants::answerHeaderLinesLimit;

// A line of the given length, line feed included.
std::string StatusLine(std::size_t length) { return "HTTP/1.1 200 " + std::string(length - 15, 'x') + "\r\n"; }
// "X-Note: " has 8 bytes and the line end 2, hence the 10. A length below 10 would wrap around, as
// the type is unsigned.
std::string HeaderLine(std::size_t length) { return "X-Note: " + std::string(length - 10, 'a') + "\r\n"; }
// Lines of 20 bytes keep the head short: 101 of them are 2020 bytes, so the count breaks long
// before the head's 65536 bytes.
std::string HeaderLines(std::size_t count) {
  std::string lines;
  for (std::size_t i = 0; i < count; ++i) lines += HeaderLine(20);
  return lines;
}
// Header lines of 1000 bytes up to the given head length, the empty line included.
std::string HeadOf(std::size_t length) {
  // For a length of 65536, 100 bytes of status line and 65 lines of 1000 make 65100. That is 66
  // header lines with the last one, below the 100 allowed, so only the head's length can break.
  std::string head = StatusLine(100);
  while (head.size() + 1000 + 2 <= length) head += HeaderLine(1000);
  // Fills up to the exact length, keeping 2 bytes for the empty line: 65536 - 65100 - 2 = 434. The
  // rest must be at least 10, the shortest line HeaderLine can make.
  head += HeaderLine(length - head.size() - 2);
  return head + "\r\n";
}

struct MeterCase {
  const char* name;
  std::string answer;
  AnswerMeter::Bound breach;
};
// Prints the name alone in a failure; the answers run to more than a megabyte.
void PrintTo(const MeterCase& row, std::ostream* out) { *out << row.name; }

// Goes on feeding after a bound broke, so the result also shows that later bytes do not change the
// bound first told.
AnswerMeter::Bound FedIn(const std::string& answer, std::size_t piece) {
  AnswerMeter meter;
  for (std::size_t at = 0; at < answer.size(); at += piece) {
    const std::size_t size = std::min(piece, answer.size() - at);
    const bool admitted = meter.Admit(answer.data() + at, size);
    // Admit and Breach must agree after every piece: bytes are admitted exactly as long as no
    // bound is broken.
    if (admitted != (meter.Breach() == AnswerMeter::Bound::None)) ADD_FAILURE() << "admitted bytes beyond a bound";
  }
  return meter.Breach();
}

class AnswerMeterTest : public testing::TestWithParam<MeterCase> {};

TEST_P(AnswerMeterTest, TellsTheBoundTheAnswerBreaks) {
  // Pieces of 1 and 7 bytes split line ends and status codes at odd places, and 4096 puts many
  // lines into one call; the bound told must be the same.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    EXPECT_EQ(FedIn(GetParam().answer, piece), GetParam().breach) << "in pieces of " << piece;
  }
}

const std::string smallHead = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n";

// Pairs of rows sit at a limit and one byte or line beyond it. The size counts head and body
// together, so the body gets the limit less the head. A bare line feed after 100 header lines does
// not end the head but breaks the count of lines. A status of 1000 is not taken for 100: its empty
// line ends the head, and the long run of x is body, which has no line bound.
INSTANTIATE_TEST_SUITE_P(
    Bounds, AnswerMeterTest,
    testing::Values(
        MeterCase{"PlainAnswer", smallHead + R"({"Cancel":false})", AnswerMeter::Bound::None},
        MeterCase{"StatusLineAtTheLimit", StatusLine(lineLimit) + "\r\n", AnswerMeter::Bound::None},
        MeterCase{"StatusLineOneBeyond", StatusLine(lineLimit + 1) + "\r\n", AnswerMeter::Bound::Line},
        MeterCase{"StatusLineWithoutEnd", "HTTP/1.1 200 " + std::string(50000, 'x'), AnswerMeter::Bound::Line},
        MeterCase{"HeaderLineAtTheLimit", StatusLine(20) + HeaderLine(lineLimit) + "\r\n", AnswerMeter::Bound::None},
        MeterCase{"HeaderLineOneBeyond", StatusLine(20) + HeaderLine(lineLimit + 1) + "\r\n", AnswerMeter::Bound::Line},
        MeterCase{"LineEndingInABareLineFeedCountsOn", StatusLine(20) + std::string(lineLimit, 'a') + "\n\r\n",
                  AnswerMeter::Bound::Line},
        MeterCase{"HeadAtTheLimit", HeadOf(headLimit), AnswerMeter::Bound::None},
        MeterCase{"HeadOneBeyond", HeadOf(headLimit + 1), AnswerMeter::Bound::Head},
        MeterCase{"HeaderLinesAtTheLimit", StatusLine(20) + HeaderLines(headerLinesLimit) + "\r\n",
                  AnswerMeter::Bound::None},
        MeterCase{"HeaderLinesOneBeyond", StatusLine(20) + HeaderLines(headerLinesLimit + 1) + "\r\n",
                  AnswerMeter::Bound::HeaderLines},
        MeterCase{"BareLineFeedBeyondTheLastHeaderLine", StatusLine(20) + HeaderLines(headerLinesLimit) + "\n\r\n",
                  AnswerMeter::Bound::HeaderLines},
        MeterCase{"LineBeginningWithABareCarriageReturnBeyondTheLastHeaderLine",
                  StatusLine(20) + HeaderLines(headerLinesLimit) + "\rX-Note: a\r\n\r\n",
                  AnswerMeter::Bound::HeaderLines},
        // Only an empty line ended by CR LF ends the head; every bound of the head holds past a
        // bare line feed.
        MeterCase{"HeaderLinesAfterABareLineFeed", StatusLine(20) + "\n" + HeaderLines(2 * headerLinesLimit) + "\r\n",
                  AnswerMeter::Bound::HeaderLines},
        MeterCase{"LongLineAfterABareLineFeed", StatusLine(20) + "\n" + HeaderLine(lineLimit + 1) + "\r\n",
                  AnswerMeter::Bound::Line},
        MeterCase{"LongBodyLinesAreNoHeadLines", smallHead + std::string(200000, '['), AnswerMeter::Bound::None},
        MeterCase{"AnswerAtTheLimit", smallHead + std::string(sizeLimit - smallHead.size(), ' '),
                  AnswerMeter::Bound::None},
        MeterCase{"AnswerOneBeyond", smallHead + std::string(sizeLimit - smallHead.size() + 1, ' '),
                  AnswerMeter::Bound::Size},
        // The library skips "HTTP/1.x 100" and the line after it, then reads the real status
        // line with the same parser: the head goes on.
        MeterCase{"LongStatusLineAfterAnInterimAnswer", "HTTP/1.1 100 Continue\r\n\r\n" + StatusLine(lineLimit + 1),
                  AnswerMeter::Bound::Line},
        MeterCase{"InterimAnswerWithoutReason", "HTTP/1.0 100\r\n\r\n" + StatusLine(lineLimit + 1),
                  AnswerMeter::Bound::Line},
        MeterCase{"StatusLineAtTheLimitAfterAnInterimAnswer",
                  "HTTP/1.1 100 Continue\r\n\r\n" + StatusLine(lineLimit) + "\r\n" + std::string(20000, 'x'),
                  AnswerMeter::Bound::None},
        MeterCase{"StatusOfAHundredAndMoreIsNoInterimAnswer",
                  "HTTP/1.1 1000 x\r\n\r\n" + std::string(lineLimit + 1, 'x'), AnswerMeter::Bound::None}),
    ZrkTest::RowName());

TEST(AnswerMeter, RefusesEverythingOnceABoundBroke) {
  AnswerMeter meter;
  // One byte beyond the limit, its own line end included.
  const std::string line = StatusLine(lineLimit + 1);
  EXPECT_FALSE(meter.Admit(line.data(), line.size()));
  // Two bytes that would fit any bound are refused too, and the breach stays the first one.
  EXPECT_FALSE(meter.Admit("\r\n", 2));
  EXPECT_EQ(meter.Breach(), AnswerMeter::Bound::Line);
}

TEST(AnswerMeter, NamesEachBoundInPlainWords) {
  using AgentUnix::IPC::DescribeBound;
  // The numbers are literals, so a changed limit that reaches the wording shows up here, while the
  // rows above would follow the constant.
  EXPECT_EQ(DescribeBound(AnswerMeter::Bound::Line), "answer line longer than 8192 bytes");
  EXPECT_EQ(DescribeBound(AnswerMeter::Bound::Head), "answer head longer than 65536 bytes");
  EXPECT_EQ(DescribeBound(AnswerMeter::Bound::HeaderLines), "answer head with more than 100 header lines");
  EXPECT_EQ(DescribeBound(AnswerMeter::Bound::Size), "answer longer than 1048576 bytes");
}

}  // namespace
