#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace ZrkTest {

// The name of a row of a table of cases: its member name. The rows of several tables put
// together (testing::Combine) are named by their names one after another.
template <typename Row>
std::string NameOf(const Row& row) {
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
