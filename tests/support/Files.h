#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace ZrkTest {

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content, mode_t mode = 0644);
bool Exists(const std::string& path);
// The permission bits of the file, or nothing when it does not exist.
std::optional<mode_t> Permissions(const std::string& path);
// A private folder for the running test (inside the test's namespace where there is one).
std::string ScratchFolder();

}  // namespace ZrkTest
