#pragma once

#include <algorithm>
#include <locale>
#include <string>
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

// The text as the host of a URI that libcups, and so lpadmin, takes: ASCII letters in lower case,
// and every byte a host may not hold as it is (a "|", a ":", a letter of another script)
// percent-encoded, which libcups decodes again.
inline std::string UriHost(std::string_view text) {
  const auto asItIs = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("-._~!$&'()*+,;=").find(c) != std::string_view::npos;
  };
  constexpr std::string_view hexDigits = "0123456789ABCDEF";
  std::string host;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (asItIs(c)) {
      host += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      host += '%';
      host += hexDigits[byte >> 4];
      host += hexDigits[byte & 0x0F];
    }
  }
  return host;
}

// The text as one word of a shell command that an administrator pastes: as it is when it holds
// only letters, digits and signs no shell reads specially, else in single quotes (a quote in it
// closed, escaped and opened again).
inline std::string ShellWord(std::string_view text) {
  const auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_-.,:/@%+=").find(c) != std::string_view::npos;
  };
  if (!text.empty() && std::all_of(text.begin(), text.end(), plain)) return std::string(text);
  std::string word = "'";
  for (const char c : text) {
    word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return word + "'";
}

}  // namespace AgentUnix::Text
