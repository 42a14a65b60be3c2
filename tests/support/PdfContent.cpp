#include "PdfContent.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <vector>

#include "Files.h"
#include "Process.h"

namespace ZrkTest {
namespace {

// The document in a file of its own, removed with this object: poppler's tools read files.
class DocumentFile {
 public:
  explicit DocumentFile(const std::string& pdf) : path_(ScratchFolder() + "/pdf-content-XXXXXX") {
    const int fd = mkstemp(path_.data());
    if (fd < 0) throw std::runtime_error("cannot make a file in " + ScratchFolder());
    close(fd);
    WriteFile(path_, pdf, 0600);
  }
  ~DocumentFile() { unlink(path_.c_str()); }
  DocumentFile(const DocumentFile&) = delete;
  DocumentFile& operator=(const DocumentFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

ProcessResult RunPoppler(const std::string& tool, const std::vector<std::string>& arguments) {
  ProcessSpec spec;
  spec.program = "/usr/bin/" + tool;
  spec.arguments = {tool};
  spec.arguments.insert(spec.arguments.end(), arguments.begin(), arguments.end());
  spec.environment = {"PATH=/usr/bin:/bin", "LANG=C"};
  return Run(spec);
}

// The value of one "Name: value" line of pdfinfo's answer, or nothing when it did not read it.
std::string InfoField(const std::string& pdf, const std::string& name) {
  const DocumentFile file(pdf);
  const ProcessResult info = RunPoppler("pdfinfo", {file.Path()});
  if (info.exitStatus != 0) return "";
  std::smatch match;
  const std::regex line("(^|\n)" + name + ":[ \t]*([^\n]*)");
  return std::regex_search(info.output, match, line) ? match[2].str() : "";
}

}  // namespace

int PdfPageCount(const std::string& pdf) {
  const std::string pages = InfoField(pdf, "Pages");
  return pages.empty() ? -1 : std::atoi(pages.c_str());
}

std::string PdfText(const std::string& pdf) {
  const DocumentFile file(pdf);
  const ProcessResult text = RunPoppler("pdftotext", {file.Path(), "-"});
  return text.exitStatus == 0 ? text.output : "";
}

bool PdfFirstPageIsLandscape(const std::string& pdf) {
  // "Page size:       842 x 595 pts (A4)"
  double width = 0;
  double height = 0;
  const std::string size = InfoField(pdf, "Page size");
  return std::sscanf(size.c_str(), "%lf x %lf", &width, &height) == 2 && width > height;
}

}  // namespace ZrkTest
