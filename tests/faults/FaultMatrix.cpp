/*
 * Takes snapshots of the spool folder's names and of single files, for comparison with what is
 * expected.
 */
#include "FaultMatrix.h"

#include <dirent.h>

#include <algorithm>

#include "Files.h"

namespace ZrkTest {
std::vector<std::string> SpoolFiles() {
  std::vector<std::string> names;
  DIR* folder = opendir(spoolTmpFolder);
  // A folder that cannot be opened gives the same empty list as an empty one.
  if (folder == nullptr) return names;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(folder);
  // readdir returns names in no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

FileSeen FileSeen::Of(const std::string& path) {
  FileSeen seen;
  seen.exists = Exists(path);
  seen.mode = Permissions(path);
  // For a missing file, content keeps its initial value.
  if (seen.exists) seen.content = ReadFile(path);
  return seen;
}

}  // namespace ZrkTest
