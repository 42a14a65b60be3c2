/*
 * Finds directives and their values in configuration text in two ways. HasDirective and
 * DirectiveValue cut up one line as it is handed to them, comments included, while LastValue and
 * FromFile go through ConfigLines::Read, which takes comments away first.
 */
#include "scheduler-client/Directives.h"

#include <cerrno>
#include <cstring>

#include "posix/ReadFile.h"
#include "scheduler-client/ConfigLines.h"

namespace AgentUnix::Directives {
namespace {

std::string_view WithoutLeadingBlanks(std::string_view line) {
  const auto first = line.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

bool EqualIgnoringCase(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    // Folds A to Z alone, so the result does not depend on the locale; other bytes must match
    // exactly.
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(left[i]) != lower(right[i])) return false;
  }
  return true;
}

bool HasDirective(std::string_view line, std::string_view directive) {
  const std::string_view text = WithoutLineEnd(WithoutLeadingBlanks(line));
  const auto end = text.find_first_of(" \t");
  // For a line with its directive alone, end is npos and substr takes the whole text.
  return EqualIgnoringCase(text.substr(0, end), directive);
}

// The result points into the caller's line and is valid only as long as that text is.
std::string_view DirectiveValue(std::string_view line) {
  const std::string_view text = WithoutLineEnd(WithoutLeadingBlanks(line));
  const auto end = text.find_first_of(" \t");
  return end == std::string_view::npos ? std::string_view() : WithoutLeadingBlanks(text.substr(end));
}

std::optional<std::string> LastValue(std::string_view text, std::string_view directive) {
  std::optional<std::string> value;
  for (const ConfigLines::Line& line : ConfigLines::Read(text)) {
    // A later bare directive replaces an earlier value with an empty string, which stays distinct
    // from nothing, the result when no line matches.
    if (EqualIgnoringCase(line.directive, directive)) value = line.value.value_or("");
  }
  return value;
}

FileDirective FromFile(const std::string& path, std::string_view directive) {
  const Posix::FileText file = Posix::ReadFile(path);
  // Tested before the general failure, which would otherwise report a missing file as unreadable.
  if (file.failure == Posix::FileText::Failure::CannotOpen && file.error == ENOENT) return {std::nullopt, {}, true};
  if (file.failure != Posix::FileText::Failure::None) {
    return {std::nullopt, path + " cannot be read: " + std::strerror(file.error), false};
  }
  return {LastValue(file.text, directive), {}, false};
}

}  // namespace AgentUnix::Directives
