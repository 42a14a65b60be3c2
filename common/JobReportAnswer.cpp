#include "common/JobReportAnswer.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <exception>
#include <sstream>
#include <stdexcept>

#include "common/Constants.h"
#include "common/Log.h"
#include "common/ServiceExchange.h"

namespace AgentUnix::IPC {
namespace {

// True when arrays and objects in the text nest deeper than the limit; brackets inside strings do
// not count. For JSON the count is exact; a text that is no JSON is refused either way, and the
// reader never goes deeper into it than the count.
bool NestedTooDeep(const std::string& text) {
  std::size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > Constants::serviceAnswerNestingLimit) {
        return true;
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// The service's decision in a status-200 answer: its top-level "Cancel" member. An answer that
// cannot be read holds the job back.
JobReportAnswer ReadCancelMember(const std::string& body) {
  try {
    Log::Debug(" CupsJob Response: {}", body);
    if (NestedTooDeep(body)) {
      throw std::runtime_error(
          fmt::format("answer nested deeper than {} levels", Constants::serviceAnswerNestingLimit));
    }
    boost::property_tree::ptree answer;
    std::istringstream text(body);
    boost::property_tree::read_json(text, answer);
    const bool cancel = answer.get_child("Cancel").get_value<bool>();
    return {cancel ? JobReportAnswer::Decision::HoldBack : JobReportAnswer::Decision::GoOn, {}};
  } catch (const std::exception& error) {
    Log::Error(" CupsJob error: {}", error.what());
    return {JobReportAnswer::Decision::Unreadable, DescribeUnreadableAnswer(error.what())};
  }
}

}  // namespace

JobReportAnswer ReadJobReportAnswer(int status, const std::string& body) {
  Log::Debug(" CupsJob status: {}", status);
  if (status != 200) {
    return {JobReportAnswer::Decision::HoldBack, {}};
  }
  return ReadCancelMember(body);
}

}  // namespace AgentUnix::IPC
