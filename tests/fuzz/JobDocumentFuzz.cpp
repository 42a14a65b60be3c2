// The job documents written from arbitrary job records: six strings of any bytes (NUL, control
// bytes and bytes from 0x80 up included) and numbers from any bits, the doubles' NaNs and
// infinities included. Read back with Boost.PropertyTree's JSON reader, the job document must
// give exactly those strings and numbers (as %d and %.17g texts, and the double texts parse back
// to the same doubles) under the twelve keys in their fixed order, on one line ended by a single
// line feed; the job end document likewise for its nested six members and the exit code.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "FuzzCheck.h"

#include "common/CupsJob.h"
#include "common/Json.h"

namespace {

using boost::property_tree::ptree;
using Members = std::vector<std::pair<std::string, std::string>>;
using ZrkFuzz::Check;

// The record's constructors take the job's texts; the fields are set afterwards.
AgentUnix::sCupsJob EmptyJob() { return AgentUnix::sCupsJob("", "", std::string(), "", "", "0"); }

double DoubleFromBits(std::uint64_t bits) {
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string IntText(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return text;
}

// The process never leaves the classic locale, so this is the classic %.17g.
std::string DoubleText(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The text reads back as the same double, bit for bit (so 0 and -0 differ); a NaN only as
// some NaN, since the text carries neither its sign reliably nor its payload.
bool ReadsBackAs(const std::string& text, double value) {
  const double back = std::strtod(text.c_str(), nullptr);
  if (std::isnan(value)) {
    return std::isnan(back);
  }
  return std::memcmp(&back, &value, sizeof value) == 0;
}

Members IdentityMembers(const AgentUnix::sCupsJob& job) {
  return {{"JobId", job.JobId},
          {"UserName", job.UserName},
          {"JobTitle", job.JobTitle},
          {"PrinterName", job.PrinterName},
          {"Copies", IntText(job.Copies)},
          {"AdditionalOptions", job.AdditionalOptions}};
}

Members DocumentMembers(const AgentUnix::sCupsJob& job) {
  Members members = IdentityMembers(job);
  members.insert(members.end(), {{"MonoPages", IntText(job.MonoPages)},
                                 {"ColorPages", IntText(job.ColorPages)},
                                 {"Quality", IntText(job.Quality)},
                                 {"PageWidth", DoubleText(job.PageWidth)},
                                 {"PageHeight", DoubleText(job.PageHeight)},
                                 {"CupsPdfPath", job.CupsPdfPath}});
  return members;
}

std::string Printable(const std::string& bytes) {
  std::string text;
  for (const unsigned char byte : bytes) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, byte >= 0x20 && byte < 0x7F ? "%c" : "\\x%02X", byte);
    text += escaped;
  }
  return text;
}

void CheckOneLine(const std::string& document) {
  Check(!document.empty() && document.back() == '\n' && std::count(document.begin(), document.end(), '\n') == 1,
        "the document ends with its only raw line feed", [&] { return Printable(document); });
}

std::optional<ptree> Read(const std::string& text) {
  try {
    ptree tree;
    std::istringstream stream(text);
    boost::property_tree::read_json(stream, tree);
    return tree;
  } catch (const boost::property_tree::ptree_error&) {
    return std::nullopt;
  }
}

std::string Latin1ToUtf8(const std::string& bytes) {
  std::string text;
  for (const unsigned char byte : bytes) {
    if (byte < 0x80) {
      text += static_cast<char>(byte);
    } else {
      text += static_cast<char>(0xC0 | byte >> 6);
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

// Only characters up to U+00FF occur: the Latin-1 view's own, and the writer's escapes of the
// bytes below 0x20.
std::string Utf8ToLatin1(const std::string& text) {
  std::string bytes;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      bytes += static_cast<char>(byte);
      continue;
    }
    Check((byte == 0xC2 || byte == 0xC3) && at + 1 < text.size(), "a read string holds only Latin-1 characters",
          [&] { return Printable(text); });
    bytes += static_cast<char>((byte & 0x03) << 6 | (static_cast<unsigned char>(text[++at]) & 0x3F));
  }
  return bytes;
}

void ToLatin1(ptree& tree) {
  tree.data() = Utf8ToLatin1(tree.data());
  for (auto& child : tree) {
    ToLatin1(child.second);
  }
}

// Boost's reader takes strings as UTF-8 and refuses a byte from 0x80 up that is no part of a
// valid sequence, while the writer passes every such byte through as it is. So the document is
// read as Latin-1 text, where any byte is a character of its own: read that way, every document
// must be valid JSON and give back every byte.
ptree ReadAsLatin1(const std::string& document) {
  std::optional<ptree> tree = Read(Latin1ToUtf8(document));
  Check(tree.has_value(), "the document reads back as JSON", [&] { return Printable(document); });
  ToLatin1(*tree);
  return *tree;
}

bool HasByteFrom0x80(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Read as it is, the document must read back the same, or be refused for bytes from 0x80 up.
void CheckReadAsItIs(const std::string& document, const std::function<void(const ptree&)>& checkTree) {
  if (const std::optional<ptree> tree = Read(document)) {
    checkTree(*tree);
  } else {
    Check(HasByteFrom0x80(document), "a document of plain ASCII reads back as it is",
          [&] { return Printable(document); });
  }
}

// The object holds exactly these members, in this order, each a plain value.
void CheckMembers(const ptree& object, const Members& expected, const std::string& document) {
  const auto show = [&] { return Printable(document); };
  Check(object.size() == expected.size(), "the object has its fixed number of members", show);
  auto member = object.begin();
  for (const auto& expectedMember : expected) {
    const std::string& key = expectedMember.first;
    const std::string& value = expectedMember.second;
    Check(member->first == key, "the members come in their fixed order", show);
    Check(member->second.empty(), "a member holds a value, not an object", show);
    Check(member->second.data() == value, "a member reads back as the value that went in",
          [&] { return key + ": wrote " + Printable(value) + ", read " + Printable(member->second.data()); });
    ++member;
  }
}

void CheckJobDocumentTree(const ptree& tree, const AgentUnix::sCupsJob& job, const std::string& document) {
  CheckMembers(tree, DocumentMembers(job), document);
  Check(ReadsBackAs(tree.get<std::string>("PageWidth"), job.PageWidth), "PageWidth reads back as its double");
  Check(ReadsBackAs(tree.get<std::string>("PageHeight"), job.PageHeight), "PageHeight reads back as its double");
}

void CheckJobEndDocumentTree(const ptree& tree, const AgentUnix::sCupsJob& job, int exitCode,
                             const std::string& document) {
  const auto show = [&] { return Printable(document); };
  Check(tree.size() == 2 && tree.begin()->first == "PrintJob" && std::next(tree.begin())->first == "ExitCode",
        "the job end document holds PrintJob, then ExitCode", show);
  CheckMembers(tree.begin()->second, IdentityMembers(job), document);
  Check(std::next(tree.begin())->second.empty() && std::next(tree.begin())->second.data() == IntText(exitCode),
        "ExitCode reads back as the exit code", show);
}

void CheckJobDocument(const AgentUnix::sCupsJob& job) {
  const std::string document = AgentUnix::Json::Serialize(job);
  CheckOneLine(document);
  CheckJobDocumentTree(ReadAsLatin1(document), job, document);
  CheckReadAsItIs(document, [&](const ptree& tree) { CheckJobDocumentTree(tree, job, document); });
}

void CheckJobEndDocument(const AgentUnix::sCupsJob& job, int exitCode) {
  const std::string document = AgentUnix::Json::Serialize(job, exitCode);
  CheckOneLine(document);
  CheckJobEndDocumentTree(ReadAsLatin1(document), job, exitCode, document);
  CheckReadAsItIs(document, [&](const ptree& tree) { CheckJobEndDocumentTree(tree, job, exitCode, document); });
}

}  // namespace

// Numbers come from the end of the input, strings from its front; the last string takes the rest.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  AgentUnix::sCupsJob job = EmptyJob();
  job.Copies = input.ConsumeIntegral<int>();
  job.MonoPages = input.ConsumeIntegral<int>();
  job.ColorPages = input.ConsumeIntegral<int>();
  job.Quality = input.ConsumeIntegral<int>();
  job.PageWidth = DoubleFromBits(input.ConsumeIntegral<std::uint64_t>());
  job.PageHeight = DoubleFromBits(input.ConsumeIntegral<std::uint64_t>());
  const int exitCode = input.ConsumeIntegral<int>();
  job.JobId = input.ConsumeRandomLengthString();
  job.UserName = input.ConsumeRandomLengthString();
  job.PrinterName = input.ConsumeRandomLengthString();
  job.JobTitle = input.ConsumeRandomLengthString();
  job.AdditionalOptions = input.ConsumeRandomLengthString();
  job.CupsPdfPath = input.ConsumeRemainingBytesAsString();

  CheckJobDocument(job);
  CheckJobEndDocument(job, exitCode);
  return 0;
}
