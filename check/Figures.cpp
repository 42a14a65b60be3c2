/*
 * Turns findings and measured numbers into a list of figures, and that list into one line of text.
 * Two tables fix the labels, thresholds and order; Of walks them and appends the check's time, so
 * the same labels come out on each run whatever the checks told. A measure nobody told keeps its
 * place without a value, which ValueText writes as U.
 */
#include "check/Figures.h"

#include <cstdio>
#include <utility>

#include "posix/Join.h"

namespace AgentUnix::Figures {
namespace {

using Check::Status;

// The lines of each status, and the status above which a count makes the check that status
// itself.
struct Count {
  const char* label;
  Status status;
  const char* warn;
  const char* crit;
};
constexpr Count counts[] = {
    {"checks_ok", Status::Ok, "", ""},
    {"checks_warning", Status::Warning, "0", ""},
    {"checks_critical", Status::Critical, "", "0"},
    {"checks_unknown", Status::Unknown, "", ""},
};

// What the checks measure: a waiting job makes its queue's line a WARNING, a stopped one a
// CRITICAL.
struct Measure {
  const char* label;
  const char* unit;
  const char* warn;
  const char* crit;
};
constexpr Measure measures[] = {
    {waitingJobs, "", "0", ""},
    {stoppedJobs, "", "", "0"},
    {backups, "", "", ""},
    {longestWait, "s", "", ""},
};

constexpr const char* timeLabel = "time";
constexpr int timeDecimals = 3;

std::string Number(std::optional<double> value, int decimals) {
  if (!value) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, *value);
  return text;
}

}  // namespace

std::vector<Figure> Of(const Check::Findings& findings, const Measured& measured, double seconds,
                       unsigned limitSeconds) {
  std::vector<Figure> figures;
  // The count of all lines is the maximum of each status figure: one warning among 8 lines gives
  // checks_warning=1;0;;0;8.
  const auto lines = static_cast<double>(findings.size());
  for (const Count& count : counts) {
    double found = 0;
    for (const Check::Finding& finding : findings) found += finding.status == count.status ? 1 : 0;
    figures.push_back({count.label, found, "", 0, count.warn, count.crit, lines});
  }
  for (const Measure& measure : measures) {
    // A measured 0 and a missing label differ: the first is written as 0, the second as U, so a
    // check that ran out of time does not look like one that found no waiting jobs.
    const auto value = measured.find(measure.label);
    figures.push_back(
        {measure.label,
         value == measured.end() ? std::nullopt : std::optional<double>(static_cast<double>(value->second)),
         measure.unit, 0, measure.warn, measure.crit, std::nullopt});
  }
  figures.push_back({timeLabel, seconds, "s", timeDecimals, "", "", static_cast<double>(limitSeconds)});
  return figures;
}

std::string ValueText(const Figure& figure) {
  return figure.value ? Number(figure.value, figure.decimals) : std::string("U");
}

std::string PerformanceData(const std::vector<Figure>& figures) {
  std::vector<std::string> texts;
  for (const Figure& figure : figures) {
    // The unit goes with a number only, so an untold wait is longest_wait=U;;;0. Empty thresholds
    // keep their semicolons because a reader tells the fields by position; the closing 0 is the
    // minimum.
    std::string text = figure.label + "=" + ValueText(figure) + (figure.value ? figure.unit : "") + ";" + figure.warn +
                       ";" + figure.crit + ";0";
    // The maximum is the last field, so it can be left out whole: two waiting jobs end as
    // waiting_jobs=2;0;;0.
    if (figure.max) text += ";" + Number(figure.max, 0);
    texts.push_back(std::move(text));
  }
  return Posix::Joined(texts, " ");
}

}  // namespace AgentUnix::Figures
