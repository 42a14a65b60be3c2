#include "CupsJobAnswer.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <exception>
#include <sstream>

#include "Log.h"

namespace AgentUnix::IPC {
namespace {

// The service's decision in a status-200 answer: its top-level "Cancel" member. An answer that
// cannot be read holds the job back.
bool ReadCancelDecision(const std::string& body) {
  try {
    Log::Debug(" CupsJob Response: {}", body);
    boost::property_tree::ptree answer;
    std::istringstream text(body);
    boost::property_tree::read_json(text, answer);
    return answer.get_child("Cancel").get_value<bool>();
  } catch (const std::exception& error) {
    Log::Error(" CupsJob error: {}", error.what());
    return true;
  }
}

}  // namespace

bool HoldsJobBack(int status, const std::string& body) {
  Log::Debug(" CupsJob status: {}", status);
  if (status != 200) {
    return true;
  }
  return ReadCancelDecision(body);
}

}  // namespace AgentUnix::IPC
