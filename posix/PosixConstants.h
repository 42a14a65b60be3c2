#pragma once

#include <cstddef>

// The toolkit's fixed values: where the kernel lists the processes, and how much is read at once.
namespace AgentUnix::Constants {

inline constexpr const char* procFolder = "/proc";
inline constexpr std::size_t readBlockSize = 65536;

}  // namespace AgentUnix::Constants
