// The service's answer to the job report, arbitrary status and body, read as the answer the filter
// decides on (IPC::ReadJobReportAnswer). Input: the status in decimal, a line feed, then the body;
// an input without such a first line is passed over. No exception may escape. Every status but 200
// holds the job back; for status 200 a body that is JSON, nested no deeper than the limit, whose
// top-level "Cancel" reads as a truth value with Boost.PropertyTree's get_value<bool> holds it back
// or lets it go on as that value says, and any other body is an answer that cannot be read, whose
// failure names the error line's complaint. The log holds the status line, for status 200 the body
// line, and an error line exactly when no decision was read.
#include <unistd.h>

#include <algorithm>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "FuzzCheck.h"

#include "common/Constants.h"
#include "common/JobReportAnswer.h"
#include "common/ServiceExchange.h"

namespace {

using ZrkFuzz::Check;

constexpr std::size_t nestingLimit = AgentUnix::Constants::serviceAnswerNestingLimit;

// The top-level "Cancel" of a JSON answer read as a boolean; nothing when the body is no JSON,
// has no such member, or its value reads as no boolean.
std::optional<bool> CancelValue(const std::string& body) {
  try {
    boost::property_tree::ptree answer;
    std::istringstream text(body);
    boost::property_tree::read_json(text, answer);
    const auto cancel = answer.get_child_optional("Cancel");
    if (!cancel) {
      return std::nullopt;
    }
    const auto value = cancel->get_value_optional<bool>();
    return value ? std::optional<bool>(*value) : std::nullopt;
  } catch (const boost::property_tree::ptree_error&) {
    return std::nullopt;
  }
}

// The deepest nesting of arrays and objects outside strings.
std::size_t Nesting(std::string_view body) {
  const auto stringEnd = [body](std::size_t at) {
    for (++at; at < body.size() && body[at] != '"'; ++at) {
      at += body[at] == '\\' ? 1 : 0;
    }
    return at;
  };
  std::size_t depth = 0;
  std::size_t deepest = 0;
  for (std::size_t at = 0; at < body.size(); ++at) {
    const char c = body[at];
    if (c == '"') {
      at = stringEnd(at);
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

enum class ErrorLine { none, libraryMessage, tooDeep };

std::string LogLine(const char* level, const std::string& message) {
  return level + std::to_string(getpid()) + message + "\n";
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The status line always; for status 200 the body, then the error line, if any.
void CheckLog(const std::string& log, int status, const std::string& body, ErrorLine error) {
  const auto show = [&] { return "log:\n" + log; };
  const std::string statusLine = LogLine("[ZRK][debug] ", " CupsJob status: " + std::to_string(status));
  if (status != 200) {
    Check(log == statusLine, "a status other than 200 logs the status alone", show);
    return;
  }
  const std::string bodyLines = statusLine + LogLine("[ZRK][debug] ", " CupsJob Response: " + body);
  Check(StartsWith(log, bodyLines), "status 200 logs the status, then the body", show);
  const std::string_view rest = std::string_view(log).substr(bodyLines.size());
  if (error == ErrorLine::tooDeep) {
    const std::string line = LogLine(
        "[ZRK][error] ", " CupsJob error: answer nested deeper than " + std::to_string(nestingLimit) + " levels");
    Check(rest == line, "an answer nested too deep logs that", show);
  } else if (error == ErrorLine::libraryMessage) {
    const std::string errorStart = LogLine("[ZRK][error] ", " CupsJob error: ");
    Check(StartsWith(rest, errorStart.substr(0, errorStart.size() - 1)) && rest.find('\n') == rest.size() - 1,
          "a status-200 answer without a decision logs one error line", show);
  } else {
    Check(rest.empty(), "a status-200 answer with a decision logs nothing more", show);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t lineEnd = input.find('\n');
  if (lineEnd == std::string_view::npos) {
    return -1;
  }
  int status = 0;
  const auto [end, error] = std::from_chars(input.data(), input.data() + lineEnd, status);
  if (error != std::errc() || end != input.data() + lineEnd) {
    return -1;
  }
  const std::string body(input.substr(lineEnd + 1));

  AgentUnix::IPC::JobReportAnswer answer;
  std::string log;
  try {
    const ZrkFuzz::CapturedLog captured;
    answer = AgentUnix::IPC::ReadJobReportAnswer(status, body);
    log = captured.Text();
  } catch (const std::exception& escaped) {
    Check(false, "no exception escapes", [&] { return std::string(escaped.what()); });
  }

  // Deeper answers are refused unread, so the reader here runs out of stack on none of them.
  const bool tooDeep = status == 200 && Nesting(body) > nestingLimit;
  const std::optional<bool> cancel = status == 200 && !tooDeep ? CancelValue(body) : std::nullopt;
  using Decision = AgentUnix::IPC::JobReportAnswer::Decision;
  const Decision expected = status != 200 ? Decision::HoldBack
                            : !cancel     ? Decision::Unreadable
                            : *cancel     ? Decision::HoldBack
                                          : Decision::GoOn;
  const auto shown = [&] { return "status " + std::to_string(status) + ", body:\n" + body; };
  Check(answer.decision == expected,
        "held back unless status 200 and \"Cancel\" reads as false, unreadable when it "
        "reads as no truth value",
        shown);
  CheckLog(log, status, body, tooDeep ? ErrorLine::tooDeep : cancel ? ErrorLine::none : ErrorLine::libraryMessage);
  if (answer.decision == Decision::Unreadable) {
    // The failure names the complaint of the error line, the last line of the log.
    std::string errorStart = LogLine("[ZRK][error] ", " CupsJob error: ");
    errorStart.pop_back();
    const std::string complaint = log.substr(log.rfind(errorStart) + errorStart.size());
    const std::string failure = AgentUnix::IPC::DescribeUnreadableAnswer(complaint.substr(0, complaint.size() - 1));
    Check(answer.failure == failure, "an answer that cannot be read names the complaint",
          [&] { return "failure: " + answer.failure + "\nlog:\n" + log; });
  } else {
    Check(answer.failure.empty(), "a decision names no failure", [&] { return answer.failure; });
  }
  return 0;
}
