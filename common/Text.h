#pragma once

#include <algorithm>
#include <locale>
#include <string_view>

namespace AgentUnix::Text {

// True when needle occurs anywhere in text, comparing the upper-case forms of the classic
// locale: only the ASCII letters fold, every other byte must match. An empty text contains
// nothing. The global locale is never replaced, so a default std::locale is the classic one.
inline bool ContainsIgnoreCase(std::string_view text, std::string_view needle) {
  if (text.empty()) {
    return false;
  }
  const auto& ctype = std::use_facet<std::ctype<char>>(std::locale());
  const auto equal = [&ctype](char a, char b) { return ctype.toupper(a) == ctype.toupper(b); };
  return std::search(text.begin(), text.end(), needle.begin(), needle.end(), equal) != text.end();
}

// The same search with plain byte equality.
inline bool Contains(std::string_view text, std::string_view needle) {
  return !text.empty() && text.find(needle) != std::string_view::npos;
}

}  // namespace AgentUnix::Text
