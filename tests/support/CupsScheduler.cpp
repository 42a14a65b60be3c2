/*
 * Writes the configuration and program folders of private CUPS schedulers, runs cupsd as a child
 * process and asks it over IPP how jobs and queues stand. Both classes share the free functions
 * here: one template gives the configuration text, MakeServerBin fills the program folder, and
 * StartCupsd returns only once the socket accepts. CupsScheduler writes its files in the
 * constructor, so programs can be added before Start. ForwardingClient does everything in its
 * constructor, the start included, with its own folders, port and socket. Questions about jobs and
 * queues go through AskAttribute, and the waiting methods poll it.
 */
#include "CupsScheduler.h"

#include <cups/cups.h>
#include <cups/ipp.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Files.h"
#include "PollUntil.h"

namespace ZrkTest {
namespace {

constexpr const char* cupsFilesConf = "/etc/cups/cups-files.conf";
constexpr const char* cupsdConf = "/etc/cups/cupsd.conf";
constexpr const char* cupsExec = "/usr/lib/cups/daemon/cups-exec";
// The host's converters (cups-filters and CUPS's own): the scheduler's conversion rules come from
// the host's /usr/share/cups/mime and name programs of this folder.
constexpr const char* hostFilters = "/usr/lib/cups/filter";
// The converter that applies page ranges, pages per sheet and the like to every PDF job.
constexpr const char* pdfProcessing = "pdftopdf";
// Given to cupsd as well as to the clients, so both find programs in the same folders.
constexpr const char* clientPath = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";

// Quiet, local and open to everyone: no browsing, no web interface, no authentication, every
// value of every job and subscription shown to any client, and state files written at once so
// a test can read them.
constexpr const char* cupsdConfText = R"(MaxLogSize 0
Listen 127.0.0.1:631
Listen /run/cups/cups.sock
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
DefaultShared No
PreserveJobHistory Yes
PreserveJobFiles No
DirtyCleanInterval 0
JobKillDelay 5
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess default
  JobPrivateValues none
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues none
  <Limit All>
    AuthType None
    Order deny,allow
    Allow all
  </Limit>
</Policy>
)";

// Edits the template by exact text: a line changed in cupsdConfText must be changed in the replace
// calls here and in ForwardingClient too.
std::string CupsdConfText(const CupsScheduler::Settings& settings) {
  std::string text = "LogLevel " + settings.logLevel + "\n" + cupsdConfText;
  // Replaces the first match only. A line the template lacks makes find return npos, and
  // text.replace then throws std::out_of_range instead of leaving the setting out unnoticed.
  const auto replace = [&text](const std::string& line, const std::string& with) {
    text.replace(text.find(line), line.size(), with);
  };
  // Done before the extra Listen lines go in front, since the first match is removed: a place in
  // alsoListensAt that names the same address would otherwise be the one to go.
  if (!settings.listensOnItsPort) replace("Listen 127.0.0.1:631\n", "");
  replace("DirtyCleanInterval 0\n", "DirtyCleanInterval " + std::to_string(settings.dirtyCleanInterval) + "\n");
  // Each place goes in front of the text so far, so {"a", "b"} ends up as Listen b, Listen a, then
  // LogLevel.
  for (const std::string& place : settings.alsoListensAt) text = "Listen " + place + "\n" + text;
  if (settings.maxJobTime) text += "MaxJobTime " + std::to_string(*settings.maxJobTime) + "\n";
  if (settings.preservesJobFiles) replace("PreserveJobFiles No\n", "PreserveJobFiles Yes\n");
  // The limits land inside the default policy, ahead of the catch-all block. The text must end
  // with a newline, or its last line runs into <Limit All>.
  replace("  <Limit All>\n", settings.policyLimits + "  <Limit All>\n");
  return text + settings.cupsdConfLines;
}

// places: lines that put the scheduler's other folders and files where CUPS would not
// ("ServerRoot /x"), after its ServerBin.
std::string CupsFilesConfText(const std::string& serverBin, const CupsScheduler::Settings& settings,
                              const std::vector<std::string>& places = {}) {
  std::string text = "SystemGroup root\nUser lp\nGroup lp\nServerBin " + serverBin + "\n";
  for (const std::string& place : places) text += place + "\n";
  // With refusedLinesAreFatal nothing is written, which leaves CUPS's own default for FatalErrors
  // in force.
  return text + "LogFileGroup root\n" + (settings.refusedLinesAreFatal ? "" : "FatalErrors none\n");
}

void MakeFolder(const std::string& path) {
  // A folder that is already there is fine, so a second scheduler in the same scratch folder can
  // reuse it. Parents are not made: callers go from the outside in.
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot make " + path + ": " + std::strerror(errno));
  }
  // The scheduler refuses programs in folders others can write, whatever the umask was.
  chmod(path.c_str(), 0755);
}

void LinkFile(const std::string& target, const std::string& link) {
  // A dangling link would only show later, as a job the scheduler stops.
  if (access(target.c_str(), X_OK) != 0) {
    throw std::runtime_error("cannot link " + link + ": " + target + " is not an executable file");
  }
  // symlink fails on an existing name, so the old entry goes first; this lets a test put its own
  // program in place of a linked converter.
  unlink(link.c_str());
  if (symlink(target.c_str(), link.c_str()) != 0) {
    throw std::runtime_error("cannot link " + link + ": " + std::strerror(errno));
  }
}

// Links every converter of the host into the filter folder of ServerBin, so the scheduler
// converts and prepares documents as an installed CUPS does.
void LinkHostFilters(const std::string& filterFolder) {
  // Checked by name before the loop, because the loop links whatever it finds and would not notice
  // that this one is absent.
  if (access((std::string(hostFilters) + "/" + pdfProcessing).c_str(), X_OK) != 0) {
    throw std::runtime_error(std::string("no ") + hostFilters + "/" + pdfProcessing +
                             ": install cups-filters (scripts/install-dependencies)");
  }
  DIR* folder = opendir(hostFilters);
  if (folder == nullptr) throw std::runtime_error(std::string("cannot read ") + hostFilters);
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    const std::string target = std::string(hostFilters) + "/" + name;
    // Skips ".", ".." and hidden entries, and files that cannot be executed, for which LinkFile
    // would throw and end the whole setup.
    if (name[0] == '.' || access(target.c_str(), X_OK) != 0) continue;
    LinkFile(target, filterFolder + "/" + name);
  }
  closedir(folder);
}

std::string RequireScratchFolder() {
  // The configuration goes to /etc/cups: never let that happen outside a private namespace.
  if (std::getenv("ZRK_SCRATCH") == nullptr) {
    throw std::logic_error("CupsScheduler needs a test built with PRIVATE_NAMESPACE");
  }
  return ScratchFolder();
}

// Connects instead of looking for the file: a socket file can exist with nobody listening on it,
// and then connect fails.
bool SocketAccepts(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the field holds; the address was zeroed above, so the path
  // stays null-terminated. A longer path would be cut short.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return accepted;
}

std::string FindClient(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  for (const char* folder : {"/usr/sbin/", "/usr/bin/"}) {
    std::string path = folder + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  throw std::runtime_error("no CUPS client named " + name);
}

// One line of /proc/self/uid_map or gid_map: ids inside, from first, are ids outside.
struct IdRange {
  unsigned long inside = 0;
  unsigned long outside = 0;
  unsigned long count = 0;
};

// The range of the namespace's map that holds its root (id 0).
IdRange RootRange(const std::string& mapPath) {
  // Each line holds three numbers. "0 1000 1" reads as inside 0, outside 1000, count 1: root in
  // here is user 1000 outside, and no other id is mapped.
  std::ifstream map(mapPath);
  for (IdRange range; map >> range.inside >> range.outside >> range.count;) {
    if (range.inside == 0) return range;
  }
  throw std::runtime_error(mapPath + " maps no root");
}

// Stopped and held jobs count as settled although they may go on later, since they wait for
// someone to act. ForwardingClient::WaitForJobToEnd leaves these two out.
bool IsSettled(const std::string& state) {
  return state == "completed" || state == "canceled" || state == "aborted" || state == "processing-stopped" ||
         state == "pending-held";
}

// A ServerBin with its folders of programs, the helper the scheduler starts them through, and the
// host's converters.
void MakeServerBin(const std::string& serverBin) {
  // The outer folder comes first, as MakeFolder makes one level at a time. The backend and
  // notifier folders stay empty for the caller to fill.
  MakeFolder(serverBin);
  for (const char* folder : {"filter", "backend", "notifier", "daemon"}) {
    MakeFolder(serverBin + "/" + folder);
  }
  LinkFile(cupsExec, serverBin + "/daemon/cups-exec");
  LinkHostFilters(serverBin + "/filter");
}

// Where one scheduler's configuration is and where it listens and logs.
struct CupsdFiles {
  std::string cupsdConf;
  std::string cupsFilesConf;
  std::string socket;
  std::string errorLog;
};

// Starts cupsd in the foreground, as the scheduler's user, and gives it back once it accepts
// connections on its socket; otherwise ends it and throws with what it wrote and its error_log.
// name: how the failure names it.
std::unique_ptr<Child> StartCupsd(const CupsdFiles& files, const std::string& name) {
  ProcessSpec spec;
  spec.program = "/usr/sbin/cupsd";
  // -f keeps cupsd in the foreground, so the child process is the scheduler itself and SIGTERM
  // sent to it ends the scheduler. -c and -s name the two configuration files.
  spec.arguments = {"cupsd", "-f", "-c", files.cupsdConf, "-s", files.cupsFilesConf};
  spec.environment = {clientPath, "LANG=C"};
  auto cupsd = std::make_unique<Child>(CupsScheduler::AsSchedulerUser(spec));
  const auto accepting = [&files] { return SocketAccepts(files.socket); };
  if (PollUntil(accepting, std::chrono::seconds(10))) return cupsd;
  // The child is ended and waited for first, so that its collected output and exit status can go
  // into the exception.
  cupsd->Signal(SIGTERM);
  const ProcessResult result = cupsd->Wait(std::chrono::seconds(10));
  // A scheduler that fails early may not have made its log, so a log that does not exist adds
  // nothing to the message.
  const std::string log = Exists(files.errorLog) ? ReadFile(files.errorLog) : "";
  throw std::runtime_error(name + " did not start (status " + std::to_string(result.exitStatus) +
                           "): " + result.errors + log);
}

// A CUPS client against the scheduler of the socket, as the user the scheduler runs as.
ProcessResult RunClient(const std::vector<std::string>& arguments, const std::string& socket) {
  if (arguments.empty()) throw std::logic_error("a CUPS client is run by its name first");
  ProcessSpec spec;
  spec.program = FindClient(arguments.front());
  spec.arguments = arguments;
  // libcups takes a CUPS_SERVER value that begins with a slash as a domain socket, so the client
  // reaches this scheduler and not the default one.
  spec.environment = {clientPath, "LANG=C", "CUPS_SERVER=" + socket};
  return Run(CupsScheduler::AsSchedulerUser(spec));
}

}  // namespace

CupsScheduler::CupsScheduler(const std::string& logLevel) : CupsScheduler(Settings{logLevel}) {}

// RequireScratchFolder runs in the initializer, before anything is written, so outside a private
// namespace the constructor throws and the host's /etc/cups stays untouched.
CupsScheduler::CupsScheduler(const Settings& settings) : serverBin_(RequireScratchFolder() + "/cups-server-bin") {
  MakeServerBin(serverBin_);
  WriteFile(cupsFilesConf, CupsFilesConfText(serverBin_, settings), 0644);
  WriteFile(cupsdConf, CupsdConfText(settings), 0644);
}

CupsScheduler::~CupsScheduler() { Stop(); }

// Any kind other than Filter and Backend goes to the notifier folder; a new value of Program needs
// its own case here.
std::string CupsScheduler::ProgramPath(Program kind, const std::string& name) const {
  const char* folder = kind == Program::Filter ? "/filter/" : kind == Program::Backend ? "/backend/" : "/notifier/";
  return serverBin_ + folder + name;
}

void CupsScheduler::Link(Program kind, const std::string& name, const std::string& target) {
  LinkFile(target, ProgramPath(kind, name));
}

void CupsScheduler::WriteScript(Program kind, const std::string& name, const std::string& script, mode_t mode) {
  const std::string path = ProgramPath(kind, name);
  // The name may be a link made by Link. Writing without removing it would follow the link and
  // overwrite the program it points to.
  unlink(path.c_str());
  WriteFile(path, script, mode);
}

void CupsScheduler::Start() {
  // A second Start while the scheduler is held is a no-op; only Stop empties cupsd_, so changed
  // files are read after Restart, not after another Start.
  if (cupsd_) return;
  cupsd_ = StartCupsd({cupsdConf, cupsFilesConf, SocketPath(), ErrorLogPath()}, "cupsd");
}

void CupsScheduler::Stop() {
  if (!cupsd_) return;
  cupsd_->Signal(SIGTERM);
  // Waits for the process to end before letting go of it, so a Start that follows does not compete
  // with the old scheduler for its port and socket.
  cupsd_->Wait(std::chrono::seconds(20));
  cupsd_.reset();
}

void CupsScheduler::Restart() {
  Stop();
  Start();
}

ProcessResult CupsScheduler::Client(const std::vector<std::string>& arguments) {
  return RunClient(arguments, SocketPath());
}

// A map of a single id means an ordinary user's namespace, where only that user exists. A count
// above 1 means that other users, such as lp, are mapped too.
bool CupsScheduler::RunsAsRoot() { return RootRange("/proc/self/uid_map").count > 1; }

std::string CupsScheduler::UserName() {
  // Without root, getuid would give 0 in this namespace and the name "root", so the id outside is
  // looked up instead. With "0 1000 1" that is user 1000.
  const auto uid = static_cast<uid_t>(RunsAsRoot() ? getuid() : RootRange("/proc/self/uid_map").outside);
  const passwd* user = getpwuid(uid);
  if (user == nullptr) throw std::runtime_error("user " + std::to_string(uid) + " has no name");
  return user->pw_name;
}

// Expects spec.arguments to begin with the program's own name, as argv does. The environment and
// the other fields of the spec stay as they were.
ProcessSpec CupsScheduler::AsSchedulerUser(ProcessSpec spec) {
  if (RunsAsRoot()) return spec;
  // unshare maps the ids itself and then executes the program in its own place, so the
  // process id stays the program's and a signal sent to it reaches the program.
  std::vector<std::string> arguments{"unshare",
                                     "--user",
                                     "--map-user=" + std::to_string(RootRange("/proc/self/uid_map").outside),
                                     "--map-group=" + std::to_string(RootRange("/proc/self/gid_map").outside),
                                     "--",
                                     spec.program};
  // The first argument is dropped because unshare passes the program's path as its name. {"lp",
  // "-d", "q"} becomes unshare ... -- /usr/bin/lp -d q. An empty list has nothing to drop.
  arguments.insert(arguments.end(), spec.arguments.begin() + (spec.arguments.empty() ? 0 : 1), spec.arguments.end());
  spec.program = "/usr/bin/unshare";
  spec.arguments = arguments;
  return spec;
}

// Takes the last dash before the space that ends the id, since queue names may hold dashes. In
// "request id is a-b-7 (1 file(s))" the marker starts at 0, the space is at 19 and the dash at 17,
// so atoi reads 7 from position 18.
int CupsScheduler::JobIdFromLpOutput(const std::string& output) {
  const std::string marker = "request id is ";
  const auto start = output.find(marker);
  if (start == std::string::npos) return -1;
  const auto end = output.find(' ', start + marker.size());
  const auto dash = output.rfind('-', end);
  // A dash from before the marker belongs to other text, not to a job id.
  if (dash == std::string::npos || dash < start) return -1;
  return std::atoi(output.c_str() + dash + 1);
}

namespace {

// The first value of one attribute of a job or a queue, asked over IPP (all values, joined by
// ",", for reasons); "" when the scheduler does not tell it.
std::string AskAttribute(ipp_op_t operation, const char* uriName, const std::string& uri, const char* name,
                         const std::string& socket = CupsScheduler::SocketPath()) {
  // Opens a connection for each question and gives up after 10000 ms. A scheduler that is down
  // yields "", the same as an attribute it does not tell, so pollers simply ask again.
  http_t* connection =
      httpConnect2(socket.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 10000, nullptr);
  if (connection == nullptr) return "";
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, name);
  // cupsDoRequest frees the request itself; only the response is left to delete below.
  ipp_t* response = cupsDoRequest(connection, request, "/");
  std::string value;
  // IPP_TAG_ZERO matches an attribute of any type, so one function serves integers, enums and
  // strings. A null response finds nothing and value stays empty.
  if (ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO)) {
    for (int i = 0; i < ippGetCount(attribute); ++i) {
      if (i > 0) value += ",";
      const ipp_tag_t tag = ippGetValueTag(attribute);
      if (tag == IPP_TAG_INTEGER) {
        value += std::to_string(ippGetInteger(attribute, i));
        continue;
      }
      // Enums come back as numbers and are turned into their keywords: job-state 9 becomes
      // "completed", the form that IsSettled and the tests compare with.
      const char* text =
          tag == IPP_TAG_ENUM ? ippEnumString(name, ippGetInteger(attribute, i)) : ippGetString(attribute, i, nullptr);
      value += text != nullptr ? text : "";
    }
  }
  // The texts belong to the response; they are copied into value before it is deleted.
  ippDelete(response);
  httpClose(connection);
  return value;
}

// The host in these URIs does not choose the scheduler, the socket given to AskAttribute does.
// That is why both classes can use the same URIs although each scheduler numbers its own jobs.
std::string JobUri(int jobId) { return "ipp://localhost/jobs/" + std::to_string(jobId); }
std::string PrinterUri(const std::string& queue) { return "ipp://localhost/printers/" + queue; }

}  // namespace

std::string CupsScheduler::JobState(int jobId) {
  return AskAttribute(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", JobUri(jobId), "job-state");
}

std::string CupsScheduler::JobPrinterStateMessage(int jobId) {
  return AskAttribute(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", JobUri(jobId), "job-printer-state-message");
}

std::string CupsScheduler::JobAttribute(int jobId, const std::string& name) {
  return AskAttribute(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", JobUri(jobId), name.c_str());
}

std::string CupsScheduler::PrinterStateMessage(const std::string& queue) {
  return AskAttribute(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", PrinterUri(queue), "printer-state-message");
}

std::string CupsScheduler::PrinterStateReasons(const std::string& queue) {
  return AskAttribute(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", PrinterUri(queue), "printer-state-reasons");
}

// Reads the whole log on each call, so lines of earlier runs that are still in the file come back
// too.
std::vector<CupsScheduler::LogLine> CupsScheduler::WarningsAndErrors() {
  std::vector<LogLine> lines;
  if (!Exists(ErrorLogPath())) return lines;
  std::istringstream log(ReadFile(ErrorLogPath()));
  for (std::string line; std::getline(log, line);) {
    // "L [dd/Mon/yyyy:hh:mm:ss +zzzz] text": the level letters of warning and above.
    const std::size_t stamp = line.find("] ");
    // Lines of another shape are passed over, such as the later lines of a message that spans
    // several.
    if (line.size() < 4 || line[1] != ' ' || line[2] != '[' || stamp == std::string::npos) continue;
    if (std::string("WECAX").find(line[0]) == std::string::npos) continue;
    // stamp is the first "] ", the end of the time, so brackets in the message stay: "W [time]
    // [Job 7] text" gives 'W' and "[Job 7] text".
    lines.push_back({line[0], line.substr(stamp + 2)});
  }
  return lines;
}

std::string CupsScheduler::WaitForJobToSettle(int jobId, std::chrono::milliseconds timeout) {
  // Kept outside the lambda so that the last state seen outlives the polling, for the failure
  // message and the return value.
  std::string state;
  const auto settled = [&] {
    state = JobState(jobId);
    return IsSettled(state);
  };
  if (!PollUntil(settled, timeout)) {
    // ADD_FAILURE marks the test as failed without leaving the function, so the caller still gets
    // the last state.
    ADD_FAILURE() << "job " << jobId << " still " << state << " after " << timeout.count() << " ms";
  }
  return state;
}

// Looks at the state only at each poll: a short one, such as "processing" of a quick job, can pass
// between two polls and be missed. Best used for states that last.
bool CupsScheduler::WaitForJobState(int jobId, const std::string& state, std::chrono::milliseconds timeout) {
  std::string seen;
  const auto inState = [&] {
    seen = JobState(jobId);
    return seen == state;
  };
  if (PollUntil(inState, timeout)) return true;
  ADD_FAILURE() << "job " << jobId << " still " << seen << ", not " << state << ", after " << timeout.count() << " ms";
  return false;
}

// The order matters: folders, programs and both configuration files must be there before cupsd
// starts, and lpadmin needs a running scheduler to make the queue.
ForwardingClient::ForwardingClient(const std::string& queue, const std::string& serverQueue)
    : root_(RequireScratchFolder() + "/client"), queue_(queue) {
  // The empty entry makes root_ itself, which has to come before the folders inside it.
  for (const char* folder : {"", "/etc", "/spool", "/spool/tmp", "/run", "/cache", "/log"}) {
    MakeFolder(root_ + folder);
  }
  // MakeFolder has just set 0755; the temporary folder is opened to all users, with the sticky bit
  // so that they cannot remove each other's files.
  chmod((root_ + "/spool/tmp").c_str(), 01777);
  MakeServerBin(root_ + "/bin");
  LinkFile("/usr/lib/cups/backend/ipp", root_ + "/bin/backend/ipp");
  const CupsScheduler::Settings settings{"debug"};
  const std::vector<std::string> places = {
      "ServerRoot " + root_ + "/etc",           "RequestRoot " + root_ + "/spool",
      "TempDir " + root_ + "/spool/tmp",        "StateDir " + root_ + "/run",
      "CacheDir " + root_ + "/cache",           "ErrorLog " + root_ + "/log/error_log",
      "AccessLog " + root_ + "/log/access_log", "PageLog " + root_ + "/log/page_log"};
  WriteFile(root_ + "/etc/cups-files.conf", CupsFilesConfText(root_ + "/bin", settings, places), 0644);
  std::string conf = CupsdConfText(settings);
  // The default settings keep this line in the text, so find succeeds. Port 631 belongs to the
  // print server in the same namespace, and two schedulers cannot both listen there.
  conf.replace(conf.find("Listen 127.0.0.1:631\n"), std::string("Listen 127.0.0.1:631\n").size(),
               "Listen 127.0.0.1:8631\n");
  conf.replace(conf.find("Listen /run/cups/cups.sock\n"), std::string("Listen /run/cups/cups.sock\n").size(),
               "Listen " + SocketPath() + "\n");
  WriteFile(root_ + "/etc/cupsd.conf", conf, 0644);
  cupsd_ =
      StartCupsd({root_ + "/etc/cupsd.conf", root_ + "/etc/cups-files.conf", SocketPath(), root_ + "/log/error_log"},
                 "the client's cupsd");
  // -E after -p enables the queue and lets it accept jobs; -m raw sends documents on without
  // conversion, which leaves that work to the print server.
  const ProcessResult made =
      Client({"lpadmin", "-p", queue, "-E", "-v", "ipp://127.0.0.1:631/printers/" + serverQueue, "-m", "raw"});
  if (made.exitStatus != 0) throw std::runtime_error("the client's lpadmin failed: " + made.errors);
}

ForwardingClient::~ForwardingClient() {
  // cupsd_ is set in any object that was fully built, since the constructor throws when the start
  // fails, so no null check is needed.
  cupsd_->Signal(SIGTERM);
  cupsd_->Wait(std::chrono::seconds(20));
}

ProcessResult ForwardingClient::Client(const std::vector<std::string>& arguments) const {
  return RunClient(arguments, SocketPath());
}

int ForwardingClient::Print(const std::vector<std::string>& lpArguments) const {
  std::vector<std::string> arguments{"lp", "-d", queue_};
  arguments.insert(arguments.end(), lpArguments.begin(), lpArguments.end());
  const ProcessResult result = Client(arguments);
  const int jobId = CupsScheduler::JobIdFromLpOutput(result.output);
  // Judged by the id and not by the exit status: output without a job id means that there is
  // nothing to follow.
  if (jobId < 0) throw std::runtime_error("the client's lp failed: " + result.output + result.errors);
  return jobId;
}

// Asks the client's own socket: the id is this scheduler's, and the job it becomes on the print
// server has another numbering.
std::string ForwardingClient::JobState(int jobId) const {
  return AskAttribute(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", JobUri(jobId), "job-state", SocketPath());
}

std::string ForwardingClient::JobPrinterStateMessage(int jobId) const {
  return AskAttribute(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", JobUri(jobId), "job-printer-state-message", SocketPath());
}

std::string ForwardingClient::WaitForJobToEnd(int jobId, std::chrono::milliseconds timeout) const {
  std::string state;
  const auto ended = [&] {
    state = JobState(jobId);
    return state == "completed" || state == "canceled" || state == "aborted";
  };
  // The result is left unused on purpose of the return value: after a timeout the caller gets the
  // last state seen, and the test does not fail here, unlike in WaitForJobToSettle.
  PollUntil(ended, timeout);
  return state;
}

}  // namespace ZrkTest
