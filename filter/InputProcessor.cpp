#include "filter/InputProcessor.h"

#include <algorithm>
#include <regex>
#include <string_view>

#include "filter/FilterConstants.h"

namespace AgentUnix {
namespace {

// Compiled once per process. Every character of the pattern is a literal, so a match is an
// exact, case-sensitive occurrence of the marker.
const std::regex pdfRegex("%PDF-", std::regex::ECMAScript);

}  // namespace

bool IsPdf(MultiPartBuffer const* buffer) {
  if (buffer->Parts.empty()) {
    return false;
  }
  const Chunk& first = buffer->Parts.front();
  const std::size_t window = std::min(first.size(), Constants::pdfSearchWindow);
  return std::regex_search(first.data(), first.data() + window, pdfRegex);
}

bool StartsAsPdf(MultiPartBuffer const* buffer) {
  if (buffer->Parts.empty()) {
    return false;
  }
  const Chunk& first = buffer->Parts.front();
  const std::string_view looked(first.data(), std::min(first.size(), Constants::cupsTypingWindow));
  const std::size_t start = looked.find_first_not_of("\n\r");
  return start != std::string_view::npos && looked.substr(start).substr(0, 4) == "%PDF";
}

}  // namespace AgentUnix
