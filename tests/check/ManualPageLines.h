#pragma once

#include <regex>
#include <string>
#include <vector>

namespace ZrkTest {

// The lines the manual page of zrk-print-agent-check lists in its DIAGNOSTICS: the tag of each
// entry (the line after .TP or .TQ) under ".SS Lines" is a whole line, the first line among them; those
// under ".SS Parts of a queue line" and ".SS What to do about a queue" are what a queue's line is
// made of: "STATUS queue QUEUE: DEVICE-URI, PART, PART...; WHAT-TO-DO; ...". Those under
// ".SS Performance data" are the figures after the first line's "|", in their order. An italic
// word stands for any text, as an example does.
class ManualPageLines {
 public:
  explicit ManualPageLines(const std::string& path);

  bool Lists(const std::string& line) const;
  // The figures, separated by blanks, are those listed, in the order listed.
  bool ListsPerformanceData(const std::string& performanceData) const;

 private:
  std::vector<std::regex> lines_;
  std::vector<std::regex> figures_;
  std::regex queueLine_;
};

}  // namespace ZrkTest
