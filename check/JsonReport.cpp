/*
 * Builds the JSON document by joining strings: Of takes the overall status, exit status and
 * summary from Verdict, then adds one object per finding in the order given. Text of the findings
 * passes PlainText::Of first and Quoted last, so the escapes are made on the final text.
 */
#include "check/JsonReport.h"

#include <cstdio>

#include "check/PlainText.h"
#include "check/Verdict.h"

namespace AgentUnix::JsonReport {
namespace {

// The value must already be JSON: a string comes quoted, a number or an opening bracket bare.
std::string Member(const char* name, const std::string& value) { return Quoted(name) + ":" + value; }

std::string CheckObject(const Check::Finding& finding) {
  return "{" + Member("name", Quoted(PlainText::Of(finding.name))) + "," +
         Member("status", Quoted(Check::StatusWord(finding.status))) + "," +
         Member("found", Quoted(PlainText::Of(finding.found))) + "," +
         Member("what_to_do", Quoted(PlainText::Of(finding.remedy))) + "}";
}

}  // namespace

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      quoted += escaped;
    } else {
      // Bytes from 0x80 up arrive here because the comparison above is unsigned, and UTF-8
      // sequences stay whole.
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string Of(const Check::Findings& findings) {
  const Check::Status overall = Verdict::Overall(findings);
  std::string document = "{" + Member("status", Quoted(Check::StatusWord(overall))) + "," +
                         Member("exit_status", std::to_string(Verdict::ExitStatus(overall))) + "," +
                         Member("summary", Quoted(PlainText::Of(Verdict::Summary(findings)))) + "," +
                         Member("checks", "[");
  for (std::size_t at = 0; at < findings.size(); ++at) {
    document += (at == 0 ? "\n" : ",\n") + CheckObject(findings[at]);
  }
  return document + "\n]}\n";
}

}  // namespace AgentUnix::JsonReport
