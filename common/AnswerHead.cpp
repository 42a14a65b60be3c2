/*
 * Parses the lines of an answer's head and works out from them how the body is delimited.
 * StatusCodeOf reads the first line, HeaderFields::Take collects the header lines in order, and
 * FramingFor then combines the status with the collected fields, so it must be called after the
 * last line is taken. Lengths are compared as digit strings before they are turned into a number.
 */
#include "common/AnswerHead.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace AgentUnix::IPC {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A character of a field name (a token).
bool IsNameCharacter(char c) {
  // strchr also finds the terminating zero of its string, so a zero byte has to be ruled out
  // first.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) ||
         (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Field names and transfer codings compare without regard to the case of their ASCII letters.
bool SameIgnoringCase(const std::string& a, const char* b) {
  const std::size_t length = std::strlen(b);
  if (a.size() != length) return false;
  for (std::size_t at = 0; at < length; ++at) {
    if (Lower(a[at]) != Lower(b[at])) return false;
  }
  return true;
}

std::string Trimmed(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool IsDecimal(const std::string& text) { return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit); }

// The decimal number without its leading zeros, so that equal values compare equal.
std::string WithoutLeadingZeros(const std::string& digits) {
  // "007" becomes "7", and "000", where no other digit is found, becomes "0".
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? "0" : digits.substr(first);
}

std::uint64_t DecimalValue(const std::string& digits) {
  constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char digit : digits) {
    const auto next = static_cast<std::uint64_t>(digit - '0');
    // Tested before multiplying: value * 10 + next would exceed the largest number exactly when
    // this holds, so the result stops at the largest instead of wrapping.
    if (value > (largest - next) / 10) return largest;
    value = value * 10 + next;
  }
  return value;
}

// Content-Length given once, or repeated with one value, is that value; any other is no length.
BodyFraming LengthFraming(const std::vector<std::string>& values) {
  BodyFraming framing{BodyFraming::Kind::Unreadable, 0, AnswerFault::None};
  // The list is empty when the field is there but holds nothing except blanks and commas.
  if (values.empty() || !std::all_of(values.begin(), values.end(), IsDecimal)) {
    framing.fault = AnswerFault::LengthNotANumber;
    return framing;
  }
  // Compared as text, since two different numbers too large for 64 bits would both become the
  // largest value and look equal. "5, 05" passes as 5; "5, 6" does not.
  const std::string first = WithoutLeadingZeros(values.front());
  for (const std::string& value : values) {
    if (WithoutLeadingZeros(value) != first) {
      framing.fault = AnswerFault::LengthsDiffer;
      return framing;
    }
  }
  return {BodyFraming::Kind::Length, DecimalValue(first), AnswerFault::None};
}

}  // namespace

std::optional<std::string> StatusCodeOf(const std::string& line) {
  // The size test comes before any indexing; the shortest line taken is "HTTP/1.1 200", with 12
  // characters and no reason phrase.
  const bool version = line.compare(0, 7, "HTTP/1.") == 0 && line.size() >= 12 && (line[7] == '0' || line[7] == '1');
  // A thirteenth character must be a blank, so "HTTP/1.1 2000" is not read as status 200.
  if (!version || line[8] != ' ' || !IsDigit(line[9]) || !IsDigit(line[10]) || !IsDigit(line[11]) ||
      (line.size() > 12 && line[12] != ' ')) {
    return std::nullopt;
  }
  return line.substr(9, 3);
}

bool IsInterim(const std::string& status) { return !status.empty() && status[0] == '1'; }

bool HeaderFields::Take(const std::string& line) {
  if (!line.empty() && IsBlank(line[0])) {
    if (fields_.empty()) return false;
    std::string& value = fields_.back().value;
    const std::string rest = Trimmed(line);
    // The blank is put in only between two non-empty parts, so the value stays trimmed.
    value += value.empty() || rest.empty() ? rest : " " + rest;
    return true;
  }
  const std::size_t colon = line.find(':');
  // A blank is no name character, so "Content-Length : 5" is refused, as is a line that starts
  // with its colon.
  if (colon == std::string::npos || colon == 0 ||
      !std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), IsNameCharacter)) {
    return false;
  }
  fields_.push_back({line.substr(0, colon), Trimmed(line.substr(colon + 1))});
  return true;
}

bool HeaderFields::Has(const char* name) const {
  for (const Field& field : fields_) {
    if (SameIgnoringCase(field.name, name)) return true;
  }
  return false;
}

std::vector<std::string> HeaderFields::CommaSeparatedValues(const char* name) const {
  std::vector<std::string> list;
  for (const Field& field : fields_) {
    if (!SameIgnoringCase(field.name, name)) continue;
    std::size_t begin = 0;
    for (;;) {
      const std::size_t comma = field.value.find(',', begin);
      // Without a further comma the count is larger than what is left, and substr stops at the end
      // of the value. After a trailing comma, begin equals the size, which substr still accepts
      // and returns as empty.
      const std::string element = Trimmed(field.value.substr(begin, comma - begin));
      if (!element.empty()) list.push_back(element);
      if (comma == std::string::npos) break;
      begin = comma + 1;
    }
  }
  return list;
}

// As HTTP/1.1 delimits an answer's body: the status first, then a transfer coding, which
// overrides any length, then the length; without either the body lasts until the close.
BodyFraming HeaderFields::FramingFor(const std::string& status) const {
  if (status == "204" || status == "304") return {BodyFraming::Kind::Empty, 0, AnswerFault::None};
  if (Has("Transfer-Encoding")) {
    const std::vector<std::string> codings = CommaSeparatedValues("Transfer-Encoding");
    // Only the last coding decides: "gzip, chunked" ends with its last chunk, while "chunked,
    // gzip" lasts until the close.
    const bool chunked = !codings.empty() && SameIgnoringCase(codings.back(), "chunked");
    return {chunked ? BodyFraming::Kind::Chunked : BodyFraming::Kind::UntilClose, 0, AnswerFault::None};
  }
  if (Has("Content-Length")) return LengthFraming(CommaSeparatedValues("Content-Length"));
  return {BodyFraming::Kind::UntilClose, 0, AnswerFault::None};
}

}  // namespace AgentUnix::IPC
