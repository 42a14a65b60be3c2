#pragma once

#include <string>

namespace ZrkTest {

// The text of a string member of a job document, its escaped slashes undone; empty when absent.
// Enough for the documents the filter writes, whose values hold no escaped quotes in these tests.
std::string DocumentMember(const std::string& document, const std::string& key);

}  // namespace ZrkTest
