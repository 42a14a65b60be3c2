#include "filter/PrintingRun.h"

#include <fmt/format.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace AgentUnix {
namespace {

// 128 bits from the kernel's random source, as 32 hexadecimal digits: no two runs share an id, on
// this server or any other, and nobody can make one up that another run will take.
std::string NewRunId() {
  std::array<unsigned char, 16> bits{};
  ssize_t got = 0;
  do {
    got = getrandom(bits.data(), bits.size(), 0);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(bits.size())) {
    throw std::system_error(got < 0 ? errno : EIO, std::generic_category(), "no random bytes for the run's id");
  }
  std::string id;
  for (const unsigned char bit : bits) id += fmt::format("{:02x}", bit);
  return id;
}

}  // namespace

sCupsRun BeginRun(const JobInvocation& job) { return {NewRunId(), job.fileType, 0}; }

}  // namespace AgentUnix
