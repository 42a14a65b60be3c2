#pragma once

#include <string>

namespace ZrkTest {

// What a PDF document holds, as poppler's tools (poppler-utils) read it: so a test can tell what
// a converter made of a job without comparing bytes with the input.
// The number of pages, or -1 when pdfinfo cannot read the bytes as a PDF document.
int PdfPageCount(const std::string& pdf);
// The text of every page, as pdftotext extracts it; empty when it cannot read the bytes.
std::string PdfText(const std::string& pdf);
// True when the first page is wider than it is high.
bool PdfFirstPageIsLandscape(const std::string& pdf);

}  // namespace ZrkTest
