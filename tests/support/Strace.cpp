#include "Strace.h"

#include <sstream>

#include "Files.h"

namespace ZrkTest {

ProcessSpec UnderStrace(const ProcessSpec& spec, const std::vector<std::string>& options,
                        const std::string& tracePath) {
  ProcessSpec traced = spec;
  traced.program = "/usr/bin/strace";
  traced.arguments = {"strace", "-o", tracePath};
  traced.arguments.insert(traced.arguments.end(), options.begin(), options.end());
  traced.arguments.push_back(spec.program);
  traced.arguments.insert(traced.arguments.end(), spec.arguments.begin() + 1, spec.arguments.end());
  // A sanitized build checks for leaks at exit from a thread of its own, which cannot work in
  // a traced process: that check is left to the runs without strace.
  traced.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  return traced;
}

std::vector<std::string> StderrWriteOptions() {
  // -xx prints every byte as \xHH, and -s keeps whole lines however long.
  return {"-f", "-qq", "-xx", "-s", "100000000", "-e", "trace=write", "-e", "signal=none"};
}

namespace {

// The bytes of a string strace printed with -xx: nothing but \xHH escapes.
std::string Unescaped(const std::string& escaped) {
  std::string bytes;
  for (std::size_t at = 0; at + 4 <= escaped.size(); at += 4) {
    bytes += static_cast<char>(std::stoi(escaped.substr(at + 2, 2), nullptr, 16));
  }
  return bytes;
}

}  // namespace

std::vector<TracedWrite> StderrWrites(const std::string& tracePath) {
  // A line reads: PID  write(2, "\x5b\x5a...", COUNT) = COUNT
  const std::string call = "write(2, \"";
  std::vector<TracedWrite> writes;
  std::istringstream record(ReadFile(tracePath));
  for (std::string line; std::getline(record, line);) {
    const std::size_t begin = line.find(call);
    if (begin == std::string::npos) continue;
    const std::size_t quote = line.find('"', begin + call.size());
    if (quote == std::string::npos) continue;
    writes.push_back({std::stoi(line), Unescaped(line.substr(begin + call.size(), quote - begin - call.size()))});
  }
  return writes;
}

}  // namespace ZrkTest
