// Who may move a job off a queue, read from cupsd.conf as the scheduler reads its policies: the
// first <Limit> that names CUPS-Move-Job decides, else the policy's <Limit All>.
#include <gmock/gmock.h>

#include <string>

#include "CupsScheduler.h"
#include "Files.h"
#include "Process.h"
#include "RowName.h"
#include "scheduler-client/MovePolicy.h"

namespace {

using namespace AgentUnix;
using ZrkTest::CupsScheduler;
using ZrkTest::Row;

// Debian's default policy: owners may move their jobs, unauthenticated.
const std::string debianDefault = R"(<Policy default>
  JobPrivateAccess default
  <Limit Create-Job Print-Job Print-URI Validate-Job>
    Order deny,allow
  </Limit>
  <Limit Send-Document Send-URI Hold-Job Release-Job Restart-Job Purge-Jobs Set-Job-Attributes Cancel-My-Jobs Close-Job CUPS-Move-Job>
    Require user @OWNER @SYSTEM
    Order deny,allow
  </Limit>
  <Limit Cancel-Job CUPS-Authenticate-Job>
    Require user @OWNER @SYSTEM
    Order deny,allow
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
)";

// Whole indented lines with a closing newline, so the block can be spliced between the lines of
// another policy. The AuthType line matters to the verdict: the rows that drop it or set it to
// None expect others to be allowed to move jobs.
const std::string administratorsOnly = R"(  <Limit CUPS-Move-Job>
    AuthType Default
    Require user @SYSTEM
    Order deny,allow
  </Limit>
)";

// The default policy with the block above put first, or at its end.
std::string WithFirst(const std::string& limit) {
  std::string text = debianDefault;
  // The search text includes the two leading spaces, so the block lands at the start of that line,
  // ahead of the Limit that already names CUPS-Move-Job, and decides. Were the text not found,
  // insert would throw std::out_of_range.
  return text.insert(text.find("  JobPrivateAccess"), limit);
}
std::string WithLast(const std::string& limit) {
  std::string text = debianDefault;
  // This lands behind the Limit All block as well, so the owners' Limit still comes first and the
  // inserted one must change nothing.
  return text.insert(text.find("</Policy>"), limit);
}

// One row for both tests below. Rows are filled by position: the first string goes to the Row
// base, then the fields in this order. Swapping two neighbouring strings would still compile.
struct PolicyCase : Row {
  std::string cupsdConf;
  // The policy asked for, which need not stand in the text: rows ask for nosuch, or for strict
  // where the text says Strict.
  std::string policy;
  // Checked twice: against the verdict read from the text and, for the rows marked so, against
  // whether lpmove succeeds.
  bool othersMayMove;
  // Compared as a whole string, so a change in the wording of the verdict has to be carried into
  // the rows.
  std::string why;
  // Held to a real scheduler: whether a job's owner, an ordinary user, moves his job off a queue of
  // the policy. Rows whose verdict rests on names a user may claim, which lpmove does not, are not.
  bool onARealScheduler = false;
};

class MovePolicyTest : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(MovePolicyTest, TellsWhoMayMoveJobs) {
  const MovePolicy::Verdict verdict = MovePolicy::Of(GetParam().cupsdConf, GetParam().policy);
  EXPECT_EQ(verdict.othersThanAdministrators, GetParam().othersMayMove);
  EXPECT_EQ(verdict.why, GetParam().why);
}

// A client run as user nobody, over the scheduler's socket, whose peer credentials name him.
ZrkTest::ProcessResult AsNobody(const std::vector<std::string>& arguments) {
  ZrkTest::ProcessSpec spec;
  spec.program = "/usr/bin/setpriv";
  // The first element is the program's own argv[0]. setpriv wants to be told what becomes of the
  // supplementary groups when it changes the group, and the closing -- keeps it from taking the
  // client's options, such as -d, for its own.
  spec.arguments = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
  spec.arguments.insert(spec.arguments.end(), arguments.begin(), arguments.end());
  // CUPS_SERVER leads the client to the test's scheduler instead of the one of the machine. The
  // PATH is needed because callers name lp and lpmove without a folder.
  spec.environment = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LANG=C", "CUPS_SERVER=" + CupsScheduler::SocketPath()};
  return ZrkTest::Run(spec);
}

// The policy under its own name, for the queue Strict alone; the scheduler's default policy, under
// which the job is made and which the queue it goes to has, lets everyone do everything.
TEST_P(MovePolicyTest, IsWhatTheSchedulerLetsAnOwnerDo) {
  if (!GetParam().onARealScheduler) GTEST_SKIP() << "rests on a name the user claims";
  if (!CupsScheduler::RunsAsRoot()) GTEST_SKIP() << "needs a second user, nobody, which only root's namespace has";
  std::string policy = GetParam().cupsdConf;
  const std::string name = "<Policy " + GetParam().policy + ">";
  // The name must stand in the text exactly as the row spells it, or find returns npos and replace
  // throws. So rows whose policy is missing or spelled in another case cannot be marked for the
  // real scheduler as they are.
  policy.replace(policy.find(name), name.size(), "<Policy zrk-test>");
  CupsScheduler::Settings settings{"warn"};
  settings.cupsdConfLines = policy;
  CupsScheduler scheduler(settings);
  // CUPS picks the backend by the scheme of the device URI, so the held:/ of both queues leads to
  // this script.
  scheduler.AddBackendScript("held", "#!/bin/sh\nexit 0\n");
  scheduler.Start();
  // After -p, the option -E enables the queue and lets it accept jobs; before it, it would ask for
  // encryption. The steps of the setup are asserted, so a broken setup is not taken for a refused
  // move.
  ASSERT_EQ(CupsScheduler::Client({"lpadmin", "-p", "Strict", "-E", "-v", "held:/", "-o", "printer-op-policy=zrk-test"})
                .exitStatus,
            0);
  ASSERT_EQ(CupsScheduler::Client({"lpadmin", "-p", "Open", "-E", "-v", "held:/"}).exitStatus, 0);
  const std::string document = ZrkTest::ScratchFolder() + "/document.txt";
  // Readable for everyone, since lp opens the document as nobody.
  ZrkTest::WriteFile(document, "text\n", 0644);
  // The job is sent by nobody, which makes him its owner, and held without end, so it is still
  // waiting on Strict when the move is tried.
  const int job =
      CupsScheduler::JobIdFromLpOutput(AsNobody({"lp", "-d", "Strict", "-H", "indefinite", document}).output);
  // Without this check, a job that was never made would make lpmove fail, and a row that expects a
  // refusal would pass for the wrong reason.
  ASSERT_GT(job, 0);

  const ZrkTest::ProcessResult moved = AsNobody({"lpmove", std::to_string(job), "Open"});

  // Any exit status but 0 counts as a refusal, so lpmove's own errors are printed to tell a denied
  // move from another failure. AdministratorsFirst, for one, expects false here, DebiansDefault
  // true.
  EXPECT_EQ(moved.exitStatus == 0, GetParam().othersMayMove) << moved.errors;
}

// Each row runs through both tests; the second skips those without the closing true. Several rows
// differ in one point only: the administrators' block gives false when put first and true when put
// last. Require valid-user gives true even with an AuthType, as anyone with a login passes, not
// just administrators.
INSTANTIATE_TEST_SUITE_P(
    Policies, MovePolicyTest,
    ::testing::Values(
        PolicyCase{"DebiansDefault", debianDefault, "default", true,
                   "the policy default lets CUPS-Move-Job to Require user @OWNER @SYSTEM", true},
        PolicyCase{"AdministratorsFirst", WithFirst(administratorsOnly), "default", false,
                   "the policy default lets CUPS-Move-Job to Require user @SYSTEM with AuthType Default", true},
        PolicyCase{"AdministratorsAfterTheOwnersLimit", WithLast(administratorsOnly), "default", true,
                   "the policy default lets CUPS-Move-Job to Require user @OWNER @SYSTEM", true},
        PolicyCase{"AdministratorsWithoutAuthType",
                   WithFirst("  <Limit CUPS-Move-Job>\n    Require user @SYSTEM\n  </Limit>\n"), "default", true,
                   "the policy default checks no name for CUPS-Move-Job (Require user @SYSTEM without an AuthType), "
                   "so whoever names such a user passes"},
        PolicyCase{"AuthTypeNone",
                   WithFirst("  <Limit CUPS-Move-Job>\n    AuthType None\n    Require user @SYSTEM\n  </Limit>\n"),
                   "default", true,
                   "the policy default checks no name for CUPS-Move-Job (Require user @SYSTEM without an AuthType), "
                   "so whoever names such a user passes"},
        PolicyCase{"AnyUserWhoLogsIn",
                   WithFirst("  <Limit CUPS-Move-Job>\n    AuthType Basic\n    Require valid-user\n  </Limit>\n"),
                   "default", true, "the policy default lets CUPS-Move-Job to Require valid-user"},
        PolicyCase{"OperationInAnotherCaseAndAList",
                   WithFirst("  <Limit cups-move-job Cancel-Job>\n    AuthType Default\n    Require user @SYSTEM\n  "
                             "</Limit>\n"),
                   "default", false,
                   "the policy default lets CUPS-Move-Job to Require user @SYSTEM with AuthType Default", true},
        PolicyCase{"OnlyLimitAll", "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n",
                   "default", true, "the policy default requires no user for CUPS-Move-Job", true},
        PolicyCase{"NoLimitAtAll", "<Policy default>\n</Policy>\n", "default", true,
                   "the policy default holds no Limit for CUPS-Move-Job"},
        PolicyCase{"QueuesOwnPolicy",
                   debianDefault + "<Policy strict>\n" + administratorsOnly + "  <Limit All>\n  </Limit>\n</Policy>\n",
                   "strict", false,
                   "the policy strict lets CUPS-Move-Job to Require user @SYSTEM with AuthType Default"},
        PolicyCase{"PolicyNameInAnotherCase", debianDefault + "<Policy Strict>\n" + administratorsOnly + "</Policy>\n",
                   "strict", false,
                   "the policy strict lets CUPS-Move-Job to Require user @SYSTEM with AuthType Default"},
        PolicyCase{"MissingPolicyIsTheDefault", debianDefault, "nosuch", true,
                   "the policy default lets CUPS-Move-Job to Require user @OWNER @SYSTEM"},
        PolicyCase{"LimitInACommentCountsForNothing",
                   WithFirst("  #<Limit CUPS-Move-Job>\n  #  AuthType Default\n  #  Require user @SYSTEM\n  "
                             "#</Limit>\n"),
                   "default", true, "the policy default lets CUPS-Move-Job to Require user @OWNER @SYSTEM"},
        PolicyCase{"NoPolicyAtAll", "LogLevel warn\n", "default", true, "cupsd.conf holds no policy default"}),
    ZrkTest::RowName());

}  // namespace
