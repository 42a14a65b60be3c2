// PDF detection over the first chunk, and the backup file in the spool folder (which these
// tests meet in their private namespace).
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Files.h"
#include "RowName.h"

#include "filter/InputProcessor.h"
#include "filter/Path.h"
#include "filter/PdfParser.h"

using namespace AgentUnix;
using ZrkTest::Exists;
using ZrkTest::Permissions;
using ZrkTest::ReadFile;

namespace {

// One string becomes one part, and TotalSize is kept as the sum of their lengths. An empty string
// still adds an empty part: {"0123456789", "abcde", ""} gives three parts and a TotalSize of 15.
MultiPartBuffer BufferOf(const std::vector<std::string>& chunks) {
  MultiPartBuffer buffer;
  for (const auto& text : chunks) {
    buffer.Parts.emplace_back(text.begin(), text.end());
    buffer.TotalSize += text.size();
  }
  return buffer;
}

// The marker at a given place in a first chunk of a given size.
std::string WithMarkerAt(std::size_t size, std::size_t position, const std::string& marker = "%PDF-") {
  std::string chunk(size, 'x');
  // The marker overwrites filler, so the chunk keeps its size only while position plus marker
  // length stays within size. A position beyond size makes replace throw std::out_of_range.
  chunk.replace(position, marker.size(), marker);
  return chunk;
}

struct PdfCase : ZrkTest::Row {
  std::vector<std::string> chunks;
  bool pdf;
};

class IsPdfTest : public ::testing::TestWithParam<PdfCase> {};

TEST_P(IsPdfTest, LooksOnlyAtTheWindowOfTheFirstChunk) {
  const MultiPartBuffer buffer = BufferOf(GetParam().chunks);
  EXPECT_EQ(IsPdf(&buffer), GetParam().pdf);
}

// The window is the first 5000 bytes, and the whole marker must lie inside it: at 4995 its five
// bytes fill 4995 to 4999 and count, at 4996 the last one falls on 5000 and does not. Those chunks
// are 6000 bytes long, so the window decides and not the end of the data. Later chunks never help,
// neither to complete a split marker nor when the first is empty, and a buffer without parts is
// simply not a PDF.
INSTANTIATE_TEST_SUITE_P(Window, IsPdfTest,
                         ::testing::Values(PdfCase{"DocumentStart", {"%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj", ""}, true},
                                           PdfCase{"MarkerEndsOnLastByteOfWindow", {WithMarkerAt(6000, 4995)}, true},
                                           PdfCase{"MarkerCrossesEndOfWindow", {WithMarkerAt(6000, 4996)}, false},
                                           PdfCase{"MarkerBeyondWindow", {WithMarkerAt(6000, 5100)}, false},
                                           PdfCase{"AfterAPrinterLanguageHeader",
                                                   {"\x1B%-12345X@PJL ENTER LANGUAGE=PDF\n" + WithMarkerAt(100, 0)},
                                                   true},
                                           PdfCase{"LowerCase", {"%pdf-1.7"}, false},
                                           PdfCase{"WithoutHyphen", {"%PDF1.7"}, false},
                                           PdfCase{"SplitAcrossChunks", {"xx%PD", "F-1.7", ""}, false},
                                           PdfCase{"OnlyInSecondChunk", {"plain text", "%PDF-1.7", ""}, false},
                                           PdfCase{"EmptyFirstChunk", {"", "%PDF-1.7"}, false},
                                           PdfCase{"NoChunks", {}, false},
                                           PdfCase{"ShortChunkHoldingTheMarker", {"%PDF-"}, true}),
                         ZrkTest::RowName());

TEST(GetTempPdfPathTest, NamesTheJobsFileInTheSpoolFolder) {
  EXPECT_EQ(Path::GetTempPdfPath("17"), "/var/spool/cups/tmp/tmp-zrk-job-17");
  EXPECT_EQ(Path::GetTempPdfPath(""), "/var/spool/cups/tmp/tmp-zrk-job-");
  // A slash would turn the job id into a path through another folder, so it is refused by an
  // exception, while an empty id is accepted.
  EXPECT_THROW(Path::GetTempPdfPath("a/b"), std::invalid_argument);
  EXPECT_THROW(Path::GetTempPdfPath("/"), std::invalid_argument);
}

TEST(MakePdfBackupTest, WritesEveryChunkInOrderWithModeUnderAnyUmask) {
  const MultiPartBuffer buffer = BufferOf({"0123456789", "abcde", ""});
  // This mask would cut a mode of 0660 passed at creation down to 0600, so the expected 0660 holds
  // only if the mode does not depend on the umask.
  const mode_t previous = umask(077);

  const std::string path = PdfParser::MakePdfBackup("17", &buffer);

  // The umask belongs to the whole process, so it is put back before anything else creates files.
  umask(previous);
  EXPECT_EQ(path, "/var/spool/cups/tmp/tmp-zrk-job-17");
  EXPECT_EQ(ReadFile(path), "0123456789abcde");
  EXPECT_EQ(Permissions(path), 0660u);
}

TEST(MakePdfBackupTest, ReplacesAnExistingLongerFile) {
  // The old file is longer and has a narrower mode: without truncation, 4997 of its bytes would
  // follow "new", and without setting the mode it would stay 0600.
  ZrkTest::WriteFile("/var/spool/cups/tmp/tmp-zrk-job-5", std::string(5000, '#'), 0600);
  const MultiPartBuffer buffer = BufferOf({"new", ""});

  const std::string path = PdfParser::MakePdfBackup("5", &buffer);

  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(Permissions(path), 0660u);
}

// Whatever already stands at the backup's path and is not a file the filter itself left there
// (a regular file of its own user with one name) is neither written to, nor replaced, nor
// removed: the backup fails with one line.
struct ForeignFileCase : ZrkTest::Row {
  // Returns void because the ASSERT macros need that. A failed ASSERT leaves only this function,
  // not the test that called it.
  void (*plant)(const std::string& path);
  bool needsRoot;  // a second user to own the file
};

void OtherUsersFile(const std::string& path) {
  // Mode 0666 lets everyone write, so the permission bits alone would not refuse the open; the
  // owner has to.
  ZrkTest::WriteFile(path, "planted", 0666);
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
}
// Both names share one inode, so writing through the path would change the content seen under the
// second name too.
void OwnFileWithASecondName(const std::string& path) {
  ZrkTest::WriteFile(path, "planted", 0600);
  ASSERT_EQ(link(path.c_str(), (path + "-second-name").c_str()), 0);
}
// The target itself would pass as the filter's own file, so only looking at the link without
// following it tells the difference.
void LinkToAnOwnFile(const std::string& path) {
  const std::string target = ZrkTest::ScratchFolder() + "/victim";
  ZrkTest::WriteFile(target, "planted", 0600);
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
}
void NamedPipe(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }
void Folder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); }

class ForeignFileTest : public ::testing::TestWithParam<ForeignFileCase> {};

TEST_P(ForeignFileTest, IsLeftAsItWasAndGivesNoBackup) {
  if (GetParam().needsRoot && geteuid() != 0) GTEST_SKIP() << "needs a second user to own the file";
  const std::string path = "/var/spool/cups/tmp/tmp-zrk-job-7";
  GetParam().plant(path);
  struct stat before = {};
  // lstat describes a symbolic link itself, not its target, so the comparison below also notices a
  // link that was replaced.
  ASSERT_EQ(lstat(path.c_str(), &before), 0);
  const MultiPartBuffer buffer = BufferOf({"%PDF-1.7 the document", ""});

  testing::internal::CaptureStderr();
  const std::string result = PdfParser::MakePdfBackup("7", &buffer);
  const std::string log = testing::internal::GetCapturedStderr();

  EXPECT_EQ(result, "");
  EXPECT_EQ(log, "[ZRK][error] " + std::to_string(getpid()) + " Failed to open file " + path + "\n");
  struct stat after = {};
  ASSERT_EQ(lstat(path.c_str(), &after), 0) << "it was removed";
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  // ReadFile on the link shows its target's content, which must be untouched as well. A pipe or
  // folder holds no text to compare, and reading a pipe without a writer could block.
  if (S_ISREG(after.st_mode) || S_ISLNK(after.st_mode)) {
    EXPECT_EQ(ReadFile(path), "planted") << "the document went into it";
  }
}

INSTANTIATE_TEST_SUITE_P(Planted, ForeignFileTest,
                         ::testing::Values(ForeignFileCase{"OtherUsersFile", OtherUsersFile, true},
                                           ForeignFileCase{"OwnFileWithASecondName", OwnFileWithASecondName, false},
                                           ForeignFileCase{"LinkToAnOwnFile", LinkToAnOwnFile, false},
                                           ForeignFileCase{"NamedPipe", NamedPipe, false},
                                           ForeignFileCase{"Folder", Folder, false}),
                         ZrkTest::RowName());

TEST(MakePdfBackupTest, FailuresGiveAnEmptyPathAndLeaveNothing) {
  const MultiPartBuffer buffer = BufferOf({"%PDF-1.7", ""});

  // The id that makes GetTempPdfPath throw gives an empty path here, not an exception.
  EXPECT_EQ(PdfParser::MakePdfBackup("1/2", &buffer), "");
  EXPECT_FALSE(Exists("/var/spool/cups/tmp/tmp-zrk-job-1"));

  ASSERT_EQ(mkfifo("/var/spool/cups/tmp/tmp-zrk-job-fifo", 0660), 0);
  EXPECT_EQ(PdfParser::MakePdfBackup("fifo", &buffer), "") << "a FIFO at the path neither blocks nor is replaced";
}

}  // namespace
