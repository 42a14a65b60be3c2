/*
 * Works out from cupsd.conf's text what a policy asks of whoever requests CUPS-Move-Job, and words
 * the reason. Of picks the policy, LimitsOf gathers its Limits, Deciding chooses the one that
 * applies and OfLimit judges it. The verdict's flag is false in one case alone: the deciding Limit
 * has a Require naming neither @OWNER nor valid-user, and an AuthType other than None.
 */
#include "scheduler-client/MovePolicy.h"

#include <optional>
#include <sstream>
#include <vector>

#include "scheduler-client/ConfigLines.h"
#include "scheduler-client/Directives.h"

namespace AgentUnix::MovePolicy {
namespace {

constexpr const char* moveJob = "CUPS-Move-Job";

// One <Limit> of a policy: the operations it names, and what it asks of whoever asks for them.
struct Limit {
  std::vector<std::string> operations;
  // Nothing when the Limit has no such line, empty when the line has no value; the same goes for
  // require.
  std::optional<std::string> authType;
  std::optional<std::string> require;
};

std::vector<std::string> Words(const std::string& text) {
  std::istringstream words(text);
  std::vector<std::string> list;
  for (std::string word; words >> word;) list.push_back(word);
  return list;
}

bool Names(const Limit& limit, std::string_view operation) {
  for (const std::string& named : limit.operations) {
    if (Directives::EqualIgnoringCase(named, operation)) return true;
  }
  return false;
}

// The Limits of the policy, in the file's order; nothing when the file holds no such policy.
std::optional<std::vector<Limit>> LimitsOf(std::string_view cupsdConf, const std::string& policy) {
  // Stays unset until the policy's opening line is met, so a policy without Limits gives an empty
  // list, and Of can tell it from a missing policy.
  std::optional<std::vector<Limit>> limits;
  bool inPolicy = false;
  std::optional<Limit> limit;
  for (const ConfigLines::Line& line : ConfigLines::Read(cupsdConf)) {
    const auto is = [&line](const char* directive) { return Directives::EqualIgnoringCase(line.directive, directive); };
    if (is("<Policy")) {
      // Once limits is set, a later block of the same name is passed over: the first one counts.
      inPolicy = !limits && line.value && Directives::EqualIgnoringCase(*line.value, policy);
      if (inPolicy) limits.emplace();
    } else if (is("</Policy>")) {
      inPolicy = false;
    } else if (inPolicy && is("<Limit")) {
      // ConfigLines has already taken the > away, so the last operation's name is whole.
      limit = Limit{Words(line.value.value_or("")), std::nullopt, std::nullopt};
    } else if (inPolicy && is("</Limit>") && limit) {
      limits->push_back(std::move(*limit));
      limit.reset();
    } else if (limit && is("AuthType")) {
      limit->authType = line.value.value_or("");
    } else if (limit && is("Require")) {
      limit->require = line.value.value_or("");
    }
  }
  return limits;
}

// The Limit the scheduler takes for the operation: the first that names it, else the first for all.
const Limit* Deciding(const std::vector<Limit>& limits) {
  // Two passes, so that a Limit naming the operation wins even when one for All stands before it.
  // The pointer returned leads into the caller's vector.
  for (const Limit& limit : limits) {
    if (Names(limit, moveJob)) return &limit;
  }
  for (const Limit& limit : limits) {
    if (Names(limit, "All")) return &limit;
  }
  return nullptr;
}

Verdict OfLimit(const Limit& limit, const std::string& policy) {
  const std::string about = "the policy " + policy + " ";
  if (!limit.require) return {true, about + "requires no user for CUPS-Move-Job"};
  const std::vector<std::string> required = Words(*limit.require);
  // One such word is enough, whatever stands beside it: "user @OWNER @SYSTEM" returns true before
  // AuthType is looked at.
  for (const std::string& word : required) {
    if (Directives::EqualIgnoringCase(word, "@OWNER") || Directives::EqualIgnoringCase(word, "valid-user")) {
      return {true, about + "lets CUPS-Move-Job to Require " + *limit.require};
    }
  }
  if (!limit.authType || Directives::EqualIgnoringCase(*limit.authType, "None")) {
    return {true, about + "checks no name for CUPS-Move-Job (Require " + *limit.require +
                      " without an AuthType), so whoever names such a user passes"};
  }
  return {false, about + "lets CUPS-Move-Job to Require " + *limit.require + " with AuthType " + *limit.authType};
}

}  // namespace

Verdict Of(std::string_view cupsdConf, const std::string& policy) {
  std::string name = policy.empty() ? "default" : policy;
  std::optional<std::vector<Limit>> limits = LimitsOf(cupsdConf, name);
  // An unknown policy is judged as default; name changes too, so that the reason names the policy
  // really read.
  if (!limits && name != "default") {
    name = "default";
    limits = LimitsOf(cupsdConf, name);
  }
  if (!limits) return {true, "cupsd.conf holds no policy " + name};
  const Limit* deciding = Deciding(*limits);
  if (deciding == nullptr) return {true, "the policy " + name + " holds no Limit for CUPS-Move-Job"};
  return OfLimit(*deciding, name);
}

}  // namespace AgentUnix::MovePolicy
