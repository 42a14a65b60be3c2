#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

namespace ZrkTest {

// The base of a row of a table of cases, its name first: struct Case : Row { ... } is initialised
// as {"Name", ...}. The name names the case (RowName below) and is what a failure prints of the
// row, "GetParam() = Name", whatever else the row holds.
struct Row {
  const char* name;
};

// GoogleTest prints a value through an operator<< it finds beside the value's type, a base's
// included; a PrintTo of the base would lose to its own for the row's type.
inline std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.name; }

// The name of a row of a table of cases: its member name. The rows of several tables put
// together (testing::Combine) are named by their names one after another.
template <typename Case>
std::string NameOf(const Case& row) {
  return std::string(row.name);
}

template <typename... Rows>
std::string NameOf(const std::tuple<Rows...>& rows) {
  return std::apply([](const Rows&... row) { return (NameOf(row) + ...); }, rows);
}

// The last argument of INSTANTIATE_TEST_SUITE_P: each case is named after its row, so the row's
// name shows in ctest, in the test's output and in --gtest_filter.
struct RowName {
  template <typename Param>
  std::string operator()(const testing::TestParamInfo<Param>& info) const {
    return NameOf(info.param);
  }
};

}  // namespace ZrkTest
