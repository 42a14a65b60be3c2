/*
 * Lists a folder without its "." and ".." entries, sorted because readdir promises no order, so
 * equal contents give equal lists.
 */
#include "SpoolFolder.h"

#include <dirent.h>

#include <algorithm>

namespace ZrkTest {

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

}  // namespace ZrkTest
