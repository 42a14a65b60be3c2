#include "scheduler-client/SubscriptionsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "posix/Descriptor.h"
#include "posix/ReadFile.h"
#include "posix/WriteAll.h"
#include "scheduler-client/Directives.h"

namespace AgentUnix::SubscriptionsFile {
namespace {

using Directives::DirectiveValue;
using Directives::EqualIgnoringCase;
using Directives::HasDirective;

constexpr std::string_view notifierScheme = "zrk-notifier";

// The lines of the text, each with its own line end.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const auto length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

struct Block {
  std::string text;
  bool startsNotifier = false;
};

std::string Cause(const std::string& what, const std::string& path, int error = errno) {
  return what + " " + path + ": " + std::strerror(error);
}

std::string ReadWhole(const std::string& path) {
  Posix::FileText file = Posix::ReadFile(path);
  if (file.failure == Posix::FileText::Failure::CannotOpen)
    throw std::runtime_error(Cause("cannot open", path, file.error));
  if (file.failure == Posix::FileText::Failure::CannotRead)
    throw std::runtime_error(Cause("cannot read", path, file.error));
  return std::move(file.text);
}

// The file's text, or nothing when there is no such file.
bool ReadIfPresent(const std::string& path, std::string& content) {
  struct stat status = {};
  if (lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return false;
    throw std::runtime_error(Cause("cannot examine", path));
  }
  if (!S_ISREG(status.st_mode)) throw std::runtime_error("not a regular file: " + path);
  content = ReadWhole(path);
  return true;
}

void WriteAll(int descriptor, const std::string& content, const std::string& path) {
  if (const int error = Posix::WriteAll(descriptor, content.data(), content.size())) {
    throw std::runtime_error(Cause("cannot write", path, error));
  }
}

// Writes the text to a new file beside the old one, with the old one's owner and mode, and
// renames it over the old one once it is safely on disk.
void Replace(const std::string& path, const std::string& content) {
  struct stat status = {};
  if (stat(path.c_str(), &status) != 0) throw std::runtime_error(Cause("cannot examine", path));
  const std::string fresh = path + ".zrk-new";
  unlink(fresh.c_str());
  Posix::Descriptor descriptor(open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!descriptor.IsOpen()) throw std::runtime_error(Cause("cannot create", fresh));
  try {
    if (fchown(descriptor.Get(), status.st_uid, status.st_gid) != 0)
      throw std::runtime_error(Cause("cannot set the owner of", fresh));
    if (fchmod(descriptor.Get(), status.st_mode & 07777) != 0)
      throw std::runtime_error(Cause("cannot set the mode of", fresh));
    WriteAll(descriptor.Get(), content, fresh);
    if (fsync(descriptor.Get()) != 0) throw std::runtime_error(Cause("cannot write", fresh));
  } catch (...) {
    descriptor.Close();
    unlink(fresh.c_str());
    throw;
  }
  descriptor.Close();
  if (rename(fresh.c_str(), path.c_str()) != 0) {
    const std::string cause = Cause("cannot replace", path);
    unlink(fresh.c_str());
    throw std::runtime_error(cause);
  }
}

}  // namespace

bool IsNotifierRecipient(const std::string& uri) {
  const auto colon = uri.find(':');
  return colon != std::string::npos && EqualIgnoringCase(std::string_view(uri).substr(0, colon), notifierScheme);
}

Filtered WithoutNotifierSubscriptions(const std::string& content) {
  Filtered result;
  // A block runs from its opening line to its closing line, or to the end of a cut-off file.
  bool inBlock = false;
  Block block;
  const auto endBlock = [&]() {
    if (block.startsNotifier) {
      ++result.removed;
    } else {
      result.content += block.text;
    }
    block = Block();
    inBlock = false;
  };
  for (const std::string_view line : Lines(content)) {
    if (!inBlock && HasDirective(line, "<Subscription")) inBlock = true;
    if (!inBlock) {
      result.content += line;
      continue;
    }
    block.text += line;
    if (HasDirective(line, "Recipient") && IsNotifierRecipient(std::string(DirectiveValue(line)))) {
      block.startsNotifier = true;
    }
    if (HasDirective(line, "</Subscription>")) endBlock();
  }
  if (inBlock) endBlock();
  return result;
}

std::size_t RemoveNotifierSubscriptions(const std::string& path) {
  std::string content;
  if (!ReadIfPresent(path, content)) return 0;
  const Filtered filtered = WithoutNotifierSubscriptions(content);
  if (filtered.removed > 0) Replace(path, filtered.content);
  return filtered.removed;
}

bool NamesNotifierSubscription(const std::string& path) {
  std::string content;
  return ReadIfPresent(path, content) && WithoutNotifierSubscriptions(content).removed > 0;
}

bool NamesNotifierSubscriptionIfReadable(const std::string& path) {
  try {
    return NamesNotifierSubscription(path);
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace AgentUnix::SubscriptionsFile
