#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "register/RegisterConstants.h"

#include "check/CheckConstants.h"
#include "common/Constants.h"
#include "filter/FilterConstants.h"
#include "notifier/NotifierConstants.h"
#include "removal/RemovalConstants.h"

// The numbers the manual pages and docs/service-api.md give the administrator and the service's
// developers: the bounds of an answer, the read timeouts and deadlines of the exchanges, the
// filter's own waits, the notifier's, and the times and bounds of the set-up check and the package's helpers. The
// tests state them through these names alone, in the lines they expect and in the sizes and times of their cases, so a
// documented number that changes is changed here, with the documents, and in no test case. Each is pinned to the
// product's constant below: a constant changed alone stops the tests from building, here; the documents' test reads the
// documents' numbers against these (tests/docs).
namespace ZrkTest::Documented {

using std::chrono::seconds;

// The bounds of one answer of the service.
inline constexpr std::size_t answerLineLimit = 8192;        // a line of the head, its line feed included
inline constexpr std::size_t answerHeadLimit = 65536;       // the head, interim answers included
inline constexpr std::size_t answerHeaderLinesLimit = 100;  // header lines, interim answers' included
inline constexpr std::size_t answerSizeLimit = 1048576;     // the whole answer, where its body is read
inline constexpr std::size_t answerNestingLimit = 512;      // arrays and objects in the job report's answer

// How long an exchange waits for the next bytes of the answer, and how long the whole of it may
// take: every call's, and the job report's, which may wait for a person.
inline constexpr seconds serviceReadTimeout{30};
inline constexpr seconds serviceDeadline{60};
inline constexpr seconds jobReportReadTimeout{1200};
inline constexpr seconds jobReportDeadline{1230};

// The filter's waits: for the scheduler to stop a held-back job, between two attempts of a strict
// queue's job, and how long before the scheduler's MaxJobTime a waiting job stops.
inline constexpr seconds holdBackWait{10};
inline constexpr seconds strictRetry{5};
inline constexpr seconds jobTimeMargin{60};

// The notifier's pause before it asks the service again of a change the service missed, while no
// event comes.
inline constexpr seconds owedChangeRetry{15};

// The set-up check's: its whole time by default and at least and at most (-t), the scheduler's
// share of it at most, the first line's bytes at most, and the largest PPD it reads as a driver.
inline constexpr seconds checkTime{45};
inline constexpr seconds checkLeastTime{2};
inline constexpr seconds checkMostTime{3600};
inline constexpr seconds checkSchedulerShare{5};
inline constexpr std::size_t checkFirstLineLimit = 255;
inline constexpr long checkPpdSizeLimit = 4L * 1024 * 1024;

// The removal's helper: how long it waits for the scheduler, everything asked together.
inline constexpr seconds removalSchedulerDeadline{60};

// The registration helper: how long it waits for the scheduler to answer again after its restart,
// and for everything together.
inline constexpr seconds registerRestartWait{30};
inline constexpr seconds registerDeadline{120};

// A time as the administrator's lines give it: "30 s".
inline std::string SecondsText(seconds time) { return std::to_string(time.count()) + " s"; }
// A time as a test's measured seconds compare with it.
inline double Seconds(seconds time) { return static_cast<double>(time.count()); }

// The bounds as the administrator's lines name the one an answer broke.
inline const std::string lineBound = "answer line longer than " + std::to_string(answerLineLimit) + " bytes";
inline const std::string headBound = "answer head longer than " + std::to_string(answerHeadLimit) + " bytes";
inline const std::string headerLinesBound =
    "answer head with more than " + std::to_string(answerHeaderLinesLimit) + " header lines";
inline const std::string sizeBound = "answer longer than " + std::to_string(answerSizeLimit) + " bytes";
inline const std::string nestingBound = "answer nested deeper than " + std::to_string(answerNestingLimit) + " levels";

namespace Product = AgentUnix::Constants;
static_assert(answerLineLimit == Product::answerLineLimit, "a documented bound changed: change the documents too");
static_assert(answerHeadLimit == Product::answerHeadLimit, "a documented bound changed: change the documents too");
static_assert(answerHeaderLinesLimit == Product::answerHeaderLinesLimit,
              "a documented bound changed: change the documents too");
static_assert(answerSizeLimit == Product::answerSizeLimit, "a documented bound changed: change the documents too");
static_assert(answerNestingLimit == Product::serviceAnswerNestingLimit,
              "a documented bound changed: change the documents too");
static_assert(serviceReadTimeout.count() == Product::serviceReadTimeoutSeconds,
              "a documented time changed: change the documents too");
static_assert(serviceDeadline.count() == Product::serviceDeadlineSeconds,
              "a documented time changed: change the documents too");
static_assert(jobReportReadTimeout.count() == Product::cupsJobReadTimeoutSeconds,
              "a documented time changed: change the documents too");
static_assert(jobReportDeadline.count() == Product::cupsJobDeadlineSeconds,
              "a documented time changed: change the documents too");
static_assert(holdBackWait.count() == Product::holdBackWaitSeconds,
              "a documented time changed: change the documents too");
static_assert(strictRetry.count() == Product::strictRetrySeconds,
              "a documented time changed: change the documents too");
static_assert(jobTimeMargin.count() == Product::jobTimeMarginSeconds,
              "a documented time changed: change the documents too");
static_assert(owedChangeRetry.count() == Product::owedChangeRetrySeconds,
              "a documented time changed: change the documents too");
static_assert(checkTime.count() == Product::checkDefaultSeconds, "a documented time changed: change the documents too");
static_assert(checkLeastTime.count() == Product::checkLeastSeconds,
              "a documented time changed: change the documents too");
static_assert(checkMostTime.count() == Product::checkMostSeconds,
              "a documented time changed: change the documents too");
static_assert(checkSchedulerShare.count() == Product::schedulerAnswerSeconds,
              "a documented time changed: change the documents too");
static_assert(checkFirstLineLimit == Product::summaryLineLimit, "a documented bound changed: change the documents too");
static_assert(checkPpdSizeLimit == Product::ppdSizeLimit, "a documented bound changed: change the documents too");
static_assert(registerRestartWait.count() == Product::registerRestartWaitSeconds,
              "a documented time changed: change the documents too");
static_assert(registerDeadline.count() == Product::registerDeadlineSeconds,
              "a documented time changed: change the documents too");
static_assert(removalSchedulerDeadline.count() == Product::removalSchedulerDeadlineSeconds,
              "a documented time changed: change the documents too");

}  // namespace ZrkTest::Documented
