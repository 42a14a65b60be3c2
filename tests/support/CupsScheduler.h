#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Process.h"

namespace ZrkTest {

// A private CUPS scheduler for one test, for test programs built with PRIVATE_NAMESPACE (whose
// /etc/cups, /var/spool/cups, /var/log/cups, /var/cache/cups and /run are their own).
// The constructor writes the configuration and a ServerBin in the scratch folder that holds the
// host's converters (cups-filters), so jobs are converted and prepared as on an installed print
// server, with the conversion rules of the host's /usr/share/cups/mime; the other programs the
// scheduler may run are added to it before Start(). cupsd runs in the foreground
// as a child of the test and listens on 127.0.0.1:631 and /run/cups/cups.sock, which libcups
// and the CUPS clients find inside the namespace by default.
// As root, cupsd runs as root and its filters, backends and notifiers as lp. Run by another user,
// the namespace's root is that user and lp is not mapped, so cupsd could not start a program:
// then cupsd, every program it starts and the CUPS clients run as that user, in a nested user
// namespace that maps the user's own ids (see AsSchedulerUser).
class CupsScheduler {
 public:
  // logLevel: the scheduler's LogLevel. Debian ships "warn", which keeps in error_log only the
  // lines at warning level and above, those of filters and notifiers with "WARNING:" or
  // "ERROR:" among them; "debug" keeps every line.
  explicit CupsScheduler(const std::string& logLevel = "debug");
  // How the scheduler differs from the one above, besides its log level.
  struct Settings {
    std::string logLevel = "debug";
    bool listensOnItsPort = true;                 // 127.0.0.1:631 besides its socket
    int dirtyCleanInterval = 0;                   // seconds before it writes a changed state file; Debian's is 30
    std::vector<std::string> alsoListensAt = {};  // more places, as Listen takes them ("[::1]:631")
    // How long a job may be processing before the scheduler cancels it; none set takes CUPS's
    // default (3 h).
    std::optional<int> maxJobTime = std::nullopt;
    // Whether a finished job keeps its files, so that its owner may print it again (lp -i N -H
    // restart); CUPS keeps them for a day by default.
    bool preservesJobFiles = false;
    // <Limit> blocks of the default policy that come before its <Limit All>, which lets anyone do
    // anything; the first block that names an operation decides it.
    std::string policyLimits = {};
    // Lines appended to cupsd.conf as they are, after all of the above.
    std::string cupsdConfLines = {};
    // Whether a line of cupsd.conf the scheduler refuses keeps it from starting (cups-files.conf's
    // FatalErrors, "config" by default: CUPS 2.4.2 refuses to start from a file with any refused
    // value, 2.4.10 only from some); false sets FatalErrors none, so it starts and ignores such a line.
    bool refusedLinesAreFatal = true;
  };
  explicit CupsScheduler(const Settings& settings);
  ~CupsScheduler();
  CupsScheduler(const CupsScheduler&) = delete;
  CupsScheduler& operator=(const CupsScheduler&) = delete;

  // The folders of ServerBin that hold the programs the scheduler runs.
  enum class Program { Filter, Backend, Notifier };

  // Puts a program into ServerBin under the given name: a link to an existing file, or a script
  // written from its text. When cupsd runs as root, a program and the folder that holds it must
  // belong to root and be writable by no one else, and a link's target is checked the same way.
  // As root, a backend with mode 0700 runs as root, with 0755 as user lp; run by another user,
  // every program runs as that user.
  void Link(Program kind, const std::string& name, const std::string& target);
  void WriteScript(Program kind, const std::string& name, const std::string& script, mode_t mode = 0755);
  void AddFilter(const std::string& name, const std::string& target) { Link(Program::Filter, name, target); }
  void AddNotifier(const std::string& name, const std::string& target) { Link(Program::Notifier, name, target); }
  void AddBackendScript(const std::string& name, const std::string& script, mode_t mode = 0755) {
    WriteScript(Program::Backend, name, script, mode);
  }

  // Starts cupsd and returns once it accepts connections; throws, with its output and error_log,
  // if it does not.
  void Start();
  // Stops cupsd (SIGTERM) and waits for its end. Does nothing when it is not running.
  void Stop();
  void Restart();

  std::string ServerBin() const { return serverBin_; }
  static std::string ErrorLogPath() { return "/var/log/cups/error_log"; }
  static std::string SocketPath() { return "/run/cups/cups.sock"; }

  // Runs a CUPS client (lpadmin, lp, lpstat, cancel, ...) against this scheduler, as the user
  // the scheduler runs as, so jobs belong to UserName().
  // arguments[0] is the client's name; it is looked up in /usr/sbin and /usr/bin, unless it is a
  // path (the tests' own clients).
  static ProcessResult Client(const std::vector<std::string>& arguments);

  // True when the tests run as root: the namespace then has all the system's users, lp and
  // nobody among them. Otherwise it has one user, the one who runs the tests, seen as root.
  static bool RunsAsRoot();
  // The user cupsd and the clients run as: "root", or the name of the user who runs the tests.
  static std::string UserName();
  // The program run as that user: unchanged as root; otherwise through a nested user namespace
  // that maps the user's own uid and gid (the program then has no privilege in this namespace).
  static ProcessSpec AsSchedulerUser(ProcessSpec spec);
  // The job id in the answer of lp ("request id is QUEUE-7 (1 file(s))"), or -1.
  static int JobIdFromLpOutput(const std::string& output);
  // The job's state keyword as the scheduler tells it ("pending", "processing", "completed",
  // "processing-stopped", ...), or "" when the scheduler does not know the job.
  static std::string JobState(int jobId);
  // One line of error_log at warning level or above ("W [...] ...", "E [...] ..."): its level
  // letter and its text after the time stamp ("[Job 7] ...", "[Notifier] ...").
  struct LogLine {
    char level = 0;
    std::string text;
  };
  static std::vector<LogLine> WarningsAndErrors();
  // What the scheduler tells of a job or a queue over IPP: job-printer-state-message;
  // printer-state-message and printer-state-reasons (joined by ",").
  static std::string JobPrinterStateMessage(int jobId);
  // Any attribute of the job, its values joined by "," (integers in decimal); "" when the
  // scheduler does not tell it.
  static std::string JobAttribute(int jobId, const std::string& name);
  static std::string PrinterStateMessage(const std::string& queue);
  static std::string PrinterStateReasons(const std::string& queue);
  // Polls the job until it has ended, was stopped or is held, and returns that state; returns
  // the last state seen (and fails the test) when the timeout passes first.
  static std::string WaitForJobToSettle(int jobId, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Polls the job until it is in the state; false (and the last state seen in the test's
  // failure) when the timeout passes first.
  static bool WaitForJobState(int jobId, const std::string& state,
                              std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  std::string ProgramPath(Program kind, const std::string& name) const;

  std::string serverBin_;
  std::unique_ptr<Child> cupsd_;
};

// A second scheduler in the namespace, a CUPS client of the print server as the clients' machines
// are: its own folders in the scratch folder, its port 127.0.0.1:8631 and its own socket, and one
// raw queue that forwards every job to a queue of the print server (ipp://127.0.0.1:631/...),
// whose job it follows until it ends, as CUPS's ipp backend does.
class ForwardingClient {
 public:
  ForwardingClient(const std::string& queue, const std::string& serverQueue);
  ~ForwardingClient();
  ForwardingClient(const ForwardingClient&) = delete;
  ForwardingClient& operator=(const ForwardingClient&) = delete;

  // A CUPS client against this scheduler, as CupsScheduler::Client.
  ProcessResult Client(const std::vector<std::string>& arguments) const;
  // lp -d QUEUE with the arguments; the job's id.
  int Print(const std::vector<std::string>& lpArguments) const;
  std::string JobState(int jobId) const;
  std::string JobPrinterStateMessage(int jobId) const;
  // Polls the job until it ended (completed, canceled, aborted); the last state seen.
  std::string WaitForJobToEnd(int jobId, std::chrono::milliseconds timeout) const;
  std::string SocketPath() const { return root_ + "/cups.sock"; }

 private:
  std::string root_;
  std::string queue_;
  std::unique_ptr<Child> cupsd_;
};

}  // namespace ZrkTest
