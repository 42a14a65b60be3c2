#include "scheduler-client/JobTimeLimit.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "scheduler-client/ConfigLines.h"
#include "scheduler-client/Directives.h"
#include "scheduler-client/SchedulerConstants.h"
#include "scheduler-client/TimeValue.h"

namespace AgentUnix::JobTimeLimit {
namespace {

constexpr std::string_view directive = "MaxJobTime";

// The file's own text as a line may hold it: a control character would break or garble the
// administrator's line.
std::string Shown(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return shown;
}

// A line the scheduler refuses, as whence names it.
std::string Refused(const std::optional<std::string>& value) {
  return value ? fmt::format("{} {}", directive, Shown(*value)) : fmt::format("{} without a value", directive);
}

// What the scheduler makes of the file's MaxJobTime lines: the last one it takes, and the last
// one after that which it refuses.
struct Lines {
  struct Taken {
    std::string value;
    std::time_t seconds = 0;
  };
  std::optional<Taken> taken;
  std::optional<std::string> refusedLater;
};

Lines Judged(std::string_view cupsdConf) {
  Lines lines;
  for (const ConfigLines::Line& line : ConfigLines::CupsdSettings(cupsdConf)) {
    if (!Directives::EqualIgnoringCase(line.directive, directive)) continue;
    const std::optional<std::time_t> seconds = line.value ? TimeValue::Seconds(*line.value) : std::nullopt;
    if (seconds) {
      lines.taken = Lines::Taken{*line.value, *seconds};
      lines.refusedLater.reset();
    } else {
      lines.refusedLater = Refused(line.value);
    }
  }
  return lines;
}

// "A (B; C)", or "A" alone.
std::string WithDetails(std::string phrase, const std::vector<std::string>& details) {
  for (std::size_t i = 0; i < details.size(); ++i) phrase += (i == 0 ? " (" : "; ") + details[i];
  return details.empty() ? phrase : phrase + ")";
}

Limit SchedulerDefault(const std::string& why, std::string readFailure = {}) {
  return {Constants::cupsDefaultMaxJobTimeSeconds,
          WithDetails("the default MaxJobTime of CUPS",
                      {fmt::format("{} s", Constants::cupsDefaultMaxJobTimeSeconds), why}),
          std::move(readFailure)};
}

Limit FromLine(const Lines::Taken& taken, const std::optional<std::string>& refusedLater, const std::string& path) {
  std::vector<std::string> details;
  if (taken.seconds == 0 && taken.value != "0") {
    details.emplace_back("no limit");
  } else if (taken.value != std::to_string(taken.seconds)) {
    details.push_back(fmt::format("{} s", taken.seconds));
  }
  if (refusedLater) details.push_back("the scheduler refuses the later " + *refusedLater);
  return {taken.seconds, WithDetails(fmt::format("{} {} of {}", directive, Shown(taken.value), path), details), {}};
}

// The start of a file that libcups reads through gzip (its cups_fill): the members' magic,
// deflate, and no reserved flag.
bool IsCompressed(const std::string& content) {
  return content.size() >= 10 && static_cast<unsigned char>(content[0]) == 0x1f &&
         static_cast<unsigned char>(content[1]) == 0x8b && content[2] == 8 &&
         (static_cast<unsigned char>(content[3]) & 0xe0) == 0;
}

}  // namespace

Limit FromText(std::string_view cupsdConf, const std::string& path) {
  const Lines lines = Judged(cupsdConf);
  if (lines.taken) return FromLine(*lines.taken, lines.refusedLater, path);
  if (lines.refusedLater)
    return SchedulerDefault(fmt::format("the scheduler refuses {} in {}", *lines.refusedLater, path));
  return SchedulerDefault(path + " names none");
}

Limit Read() { return Read(Constants::cupsdConfPath); }

Limit Read(const std::string& cupsdConfPath) { return Of(Posix::ReadFile(cupsdConfPath), cupsdConfPath); }

Limit Of(const Posix::FileText& file, const std::string& cupsdConfPath) {
  if (file.failure == Posix::FileText::Failure::CannotOpen && file.error == ENOENT) {
    return SchedulerDefault(cupsdConfPath + " is missing");
  }
  std::string readFailure;
  if (file.failure != Posix::FileText::Failure::None) {
    readFailure = cupsdConfPath + " cannot be read: " + std::strerror(file.error);
  } else if (IsCompressed(file.text)) {
    // The scheduler reads it; doing so here would take a decompressor into the filter.
    readFailure = cupsdConfPath + " cannot be read: it is gzip-compressed";
  }
  if (!readFailure.empty()) return SchedulerDefault(readFailure, readFailure);
  return FromText(file.text, cupsdConfPath);
}

}  // namespace AgentUnix::JobTimeLimit
