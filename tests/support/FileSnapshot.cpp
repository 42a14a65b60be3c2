#include "FileSnapshot.h"

#include <stdexcept>

#include "Files.h"

namespace ZrkTest {

FileSnapshot FileSnapshot::Of(const std::string& path) {
  FileSnapshot seen;
  seen.path = path;
  seen.mode = Permissions(path);
  try {
    if (seen.mode) seen.content = ReadFile(path);
  } catch (const std::runtime_error&) {
    // A file that cannot be read is seen without content; the test that looks at it fails there.
  }
  return seen;
}

}  // namespace ZrkTest
