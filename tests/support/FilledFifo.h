#pragma once

#include <string>

namespace ZrkTest {

// A named pipe that the test holds open for reading and writing: a program opens it at once,
// without waiting for a peer; the test fills it, at the start or piece by piece; the program
// sees its end only once the test closes it; and what the program left unread can be taken
// back out.
class FilledFifo {
 public:
  explicit FilledFifo(std::string path, const std::string& bytes = "");
  ~FilledFifo();
  FilledFifo(const FilledFifo&) = delete;
  FilledFifo& operator=(const FilledFifo&) = delete;

  const std::string& Path() const { return path_; }
  // Small pieces only: they must fit the pipe's buffer, so the write never waits for the reader.
  void Write(const std::string& bytes);
  // Ends the input: the reader sees the end once it has taken what was written.
  void Close();
  // Takes out, without waiting, whatever is still in the pipe.
  std::string TakeUnread();

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace ZrkTest
