#include "FaultMatrix.h"

#include <dirent.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "Files.h"

namespace ZrkTest {
namespace {

constexpr std::size_t matchedLineLength = 4096;
constexpr std::size_t shownLineLength = 300;

}  // namespace

std::vector<std::string> SpoolFiles() {
  std::vector<std::string> names;
  DIR* folder = opendir(spoolTmpFolder);
  if (folder == nullptr) return names;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(folder);
  std::sort(names.begin(), names.end());
  return names;
}

bool HasLogLine(const std::string& errors, const std::string& level, int pid, const std::string& message) {
  const std::regex line("\\[ZRK\\]\\[" + level + "\\] " + std::to_string(pid) + message);
  std::istringstream stream(errors);
  for (std::string text; std::getline(stream, text);) {
    if (text.size() <= matchedLineLength && std::regex_match(text, line)) return true;
  }
  return false;
}

std::size_t ErrorLineCount(const std::string& errors) {
  std::size_t count = 0;
  std::istringstream stream(errors);
  for (std::string text; std::getline(stream, text);) count += text.rfind("[ZRK][error] ", 0) == 0 ? 1 : 0;
  return count;
}

std::string Abridged(const std::string& errors) {
  std::string shown;
  std::istringstream stream(errors);
  for (std::string text; std::getline(stream, text);) {
    if (text.size() > shownLineLength) text = text.substr(0, shownLineLength) + "... (" + std::to_string(text.size()) + " bytes)";
    shown += text + "\n";
  }
  return shown;
}

FileSeen FileSeen::Of(const std::string& path) {
  FileSeen seen;
  seen.exists = Exists(path);
  seen.mode = Permissions(path);
  if (seen.exists) seen.content = ReadFile(path);
  return seen;
}

}  // namespace ZrkTest
