// A whole file read into memory, across the blocks it is read in, and what stopped it otherwise.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "ProductPrinters.h"
#include "posix/PosixConstants.h"
#include "posix/ReadFile.h"

namespace AgentUnix::Posix {
namespace {

// Checks ReadFile on real files in a folder made afresh for each case. A case writes the file or
// leaves it out, reads it back and compares text, failure and errno. The folder itself serves as
// the path that opens but gives no bytes.
class ReadFileTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    folder_ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zrk-posix-test.XXXXXX";
    // mkdtemp replaces the X's inside folder_ itself, so Path() is usable only after this.
    ASSERT_NE(mkdtemp(folder_.data()), nullptr);
  }
  void TearDown() override {
    // The file goes first, since rmdir removes only an empty folder.
    unlink(Path().c_str());
    rmdir(folder_.c_str());
  }
  std::string Path() const { return folder_ + "/file"; }
  // The temporary stream closes at the end of the statement, so the bytes are written before
  // ReadFile opens the file.
  void Write(const std::string& content) const { std::ofstream(Path(), std::ios::binary) << content; }

  std::string folder_;
};

TEST_F(ReadFileTest, ReadsAFileLongerThanABlockWhole) {
  std::string content(Constants::readBlockSize * 3 + 17, '\0');
  // Values repeat only every 251 bytes: position 36 holds 252 % 251 = 1.
  for (std::size_t at = 0; at < content.size(); ++at) content[at] = static_cast<char>(at * 7 % 251);
  Write(content);
  const FileText file = ReadFile(Path());
  EXPECT_EQ(file.failure, FileText::Failure::None);
  EXPECT_EQ(file.text.size(), content.size());
  EXPECT_TRUE(file.text == content) << "the bytes read differ from the file's";
}

TEST_F(ReadFileTest, AnEmptyFileIsReadAsNothing) {
  Write("");
  const FileText file = ReadFile(Path());
  EXPECT_EQ(file.failure, FileText::Failure::None);
  EXPECT_EQ(file.text, "");
}

TEST_F(ReadFileTest, AMissingFileCannotBeOpened) {
  const FileText file = ReadFile(Path());
  EXPECT_EQ(file.failure, FileText::Failure::CannotOpen);
  EXPECT_EQ(file.error, ENOENT);
}

TEST_F(ReadFileTest, AFolderOpensButCannotBeRead) {
  const FileText file = ReadFile(folder_);
  EXPECT_EQ(file.failure, FileText::Failure::CannotRead);
  EXPECT_EQ(file.error, EISDIR);
  EXPECT_EQ(file.text, "");
}

}  // namespace
}  // namespace AgentUnix::Posix
