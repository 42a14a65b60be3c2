#include "common/Json.h"

#include <fmt/format.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <sstream>

namespace AgentUnix::Json {
namespace {

using boost::property_tree::ptree;

// Numbers travel as strings. fmt formats independently of the locale the filter selected,
// so the decimal point is always '.'; 17 significant digits keep every double exact.
std::string NumberText(int value) { return std::to_string(value); }
std::string NumberText(double value) { return fmt::format("{:.17g}", value); }

// Members 1 to 6, shared by both documents.
ptree JobIdentity(const sCupsJob& job) {
  ptree tree;
  tree.put("JobId", job.JobId);
  tree.put("UserName", job.UserName);
  tree.put("JobTitle", job.JobTitle);
  tree.put("PrinterName", job.PrinterName);
  tree.put("Copies", NumberText(job.Copies));
  tree.put("AdditionalOptions", job.AdditionalOptions);
  return tree;
}

// Members 7 to 12 of the job document.
void AddJobDetails(ptree& tree, const sCupsJob& job) {
  tree.put("MonoPages", NumberText(job.MonoPages));
  tree.put("ColorPages", NumberText(job.ColorPages));
  tree.put("Quality", NumberText(job.Quality));
  tree.put("PageWidth", NumberText(job.PageWidth));
  tree.put("PageHeight", NumberText(job.PageHeight));
  tree.put("CupsPdfPath", job.CupsPdfPath);
}

std::string Write(const ptree& tree) {
  std::ostringstream text;
  boost::property_tree::json_parser::write_json(text, tree, false);
  return text.str();
}

}  // namespace

std::string Serialize(const sCupsJob& job) {
  ptree tree = JobIdentity(job);
  AddJobDetails(tree, job);
  return Write(tree);
}

std::string Serialize(const sCupsJob& job, const sCupsRun& run) {
  ptree tree = JobIdentity(job);
  AddJobDetails(tree, job);
  tree.put("RunId", run.RunId);
  tree.put("FileType", run.FileType);
  tree.put("Attempt", NumberText(run.Attempt));
  return Write(tree);
}

std::string Serialize(const sCupsJob& job, int exitCode) {
  ptree tree;
  tree.put_child("PrintJob", JobIdentity(job));
  tree.put("ExitCode", NumberText(exitCode));
  return Write(tree);
}

}  // namespace AgentUnix::Json
