// The service's answer to the job report, arbitrary status and body, through the decision that
// IPC::CupsJob takes on it. Input: the status in decimal, a line feed, then the body.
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

#include "CupsJobAnswer.h"
#include "FuzzCheck.h"

namespace {

using ZrkFuzz::Check;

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

std::string LogLine(const char* level, const std::string& message) {
  return level + std::to_string(getpid()) + message + "\n";
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The status line always; for status 200 the body, then an error line exactly when the answer
// gives no decision.
void CheckLog(const std::string& log, int status, const std::string& body, bool unreadable) {
  const auto show = [&] { return "log:\n" + log; };
  const std::string statusLine = LogLine("[ZRK][debug] ", " CupsJob status: " + std::to_string(status));
  if (status != 200) {
    Check(log == statusLine, "a status other than 200 logs the status alone", show);
    return;
  }
  const std::string bodyLines = statusLine + LogLine("[ZRK][debug] ", " CupsJob Response: " + body);
  Check(StartsWith(log, bodyLines), "status 200 logs the status, then the body", show);
  const std::string_view rest = std::string_view(log).substr(bodyLines.size());
  if (unreadable) {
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

  bool heldBack = false;
  std::string log;
  try {
    const ZrkFuzz::CapturedLog captured;
    heldBack = AgentUnix::IPC::HoldsJobBack(status, body);
    log = captured.Text();
  } catch (const std::exception& escaped) {
    Check(false, "no exception escapes", [&] { return std::string(escaped.what()); });
  }

  const std::optional<bool> cancel = CancelValue(body);
  const bool expected = status != 200 || cancel != false;
  Check(heldBack == expected, "held back unless status 200 and \"Cancel\" reads as false",
        [&] { return "status " + std::to_string(status) + ", body:\n" + body; });
  CheckLog(log, status, body, !cancel.has_value());
  return 0;
}
