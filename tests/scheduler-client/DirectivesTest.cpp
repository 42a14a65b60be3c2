// A directive of the scheduler's files read from the file: its last value, a missing file naming
// none as it does for the scheduler, and a file that cannot be read told with its cause rather
// than taken for one that names nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "Files.h"
#include "RowName.h"
#include "scheduler-client/Directives.h"

namespace {

using AgentUnix::Directives::FileDirective;
using AgentUnix::Directives::FromFile;

struct FileCase : ZrkTest::Row {
  std::function<void(const std::string& path)> make;
  std::optional<std::string> value;
  std::string readFailure;  // after the path
  bool missing;
};

class DirectiveFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(DirectiveFileTest, GivesTheLastValueOrSaysWhyThereIsNone) {
  const std::string path = ZrkTest::ScratchFolder() + "/directives-" + std::to_string(getpid()) + "-" + GetParam().name;
  GetParam().make(path);

  const FileDirective read = FromFile(path, "LogLevel");
  unlink(path.c_str());
  rmdir(path.c_str());

  EXPECT_EQ(read.value, GetParam().value);
  EXPECT_EQ(read.readFailure, GetParam().readFailure.empty() ? "" : path + GetParam().readFailure);
  EXPECT_EQ(read.missing, GetParam().missing);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DirectiveFileTest,
    ::testing::Values(FileCase{{"LaterLine"},
                               [](const std::string& path) {
                                 ZrkTest::WriteFile(path, "LogLevel warn\nloglevel  debug\n");
                               },
                               "debug",
                               "",
                               false},
                      FileCase{{"NoneNamed"},
                               [](const std::string& path) { ZrkTest::WriteFile(path, "MaxJobTime 0\n"); },
                               std::nullopt,
                               "",
                               false},
                      FileCase{{"Missing"}, [](const std::string&) {}, std::nullopt, "", true},
                      FileCase{{"Folder"},
                               [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); },
                               std::nullopt,
                               " cannot be read: Is a directory",
                               false}),
    ZrkTest::RowName());

}  // namespace
