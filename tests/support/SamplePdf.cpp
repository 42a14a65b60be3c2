/*
 * Builds a PDF as one string: the object bodies are collected first, then written out while their
 * byte offsets are noted, and the cross-reference table and trailer follow from those offsets. An
 * object's number is its place in the list plus one, so the order of the pushes must agree with
 * the references written into earlier objects.
 */
#include "SamplePdf.h"

#include <cstdio>
#include <vector>

namespace ZrkTest {
namespace {

// /Length counts the stream's own bytes, without the line feeds that part it from its keywords.
std::string PageContent(const std::string& text) {
  const std::string stream = "BT /F1 24 Tf 72 720 Td (" + text + ") Tj ET";
  return "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream";
}

}  // namespace

std::string SamplePdf(const std::string& text, int pages) {
  // Objects: the catalog, the page tree, each page followed by its content, then the font.
  const auto reference = [](std::size_t object) { return std::to_string(object) + " 0 R"; };
  // Pages refer to the font before it is pushed, so its number is worked out ahead: 5 for one
  // page, 7 for two.
  const std::size_t font = 3 + 2 * static_cast<std::size_t>(pages);
  std::string kids;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  for (int page = 1; page <= pages; ++page) {
    const std::size_t pageObject = objects.size() + 1;
    kids += (kids.empty() ? "" : " ") + reference(pageObject);
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + reference(pageObject + 1) +
                      " /Resources << /Font << /F1 " + reference(font) + " >> >> >>");
    objects.push_back(PageContent(pages == 1 ? text : text + " - page " + std::to_string(page)));
  }
  // The page tree's slot was kept empty until the page numbers were known.
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  std::string pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const auto offset : offsets) {
    char line[32];
    // Entries have a fixed width of 20 bytes, the space before the line feed included.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace ZrkTest
