#pragma once

#include <string>

namespace ZrkTest {

// Bytes that are a small but complete PDF document of A4 pages, with the given text on its page;
// with more pages, page N says "<text> - page N".
std::string SamplePdf(const std::string& text = "Hello from zrk", int pages = 1);

}  // namespace ZrkTest
