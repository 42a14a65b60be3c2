// Arbitrary bytes on the notifier's standard input. zrk-notifier's own main, compiled into this
// program under the name ZrkNotifierMain, reads them as IPP messages one after another and hands
// each event to ProcessEvent; the report to the service is replaced by a counter. The loop must
// end (status 0, after one IPP_IDLE or IPP_ERROR line), and the count must be exactly the number
// of messages whose event keyword names a printer change, as found by reading the same bytes here.
// Leaks of a message are found by the leak check that libFuzzer runs after an input.
// The seeds are event notifications encoded with libcups as tests/notifier/Notifications.cpp
// encodes them: single and successive events, no event, the event under another value tag,
// two event values, and a message cut short.
#include <cups/ipp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"

#include "common/IPC.h"

int ZrkNotifierMain(int argc, char** argv);

namespace {

// The reports of the current input. The fuzzer calls the target on one thread, one input at a time.
int cupsChangeCalls = 0;

bool NamesPrinterChange(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  for (const std::string_view word : {"printer-modified", "printer-added", "printer-deleted"}) {
    if (name.find(word) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Reads the bytes as the scheduler's messages, whole messages only, the way the notifier does.
int PrinterChangeMessages(const std::uint8_t* data, std::size_t size) {
  ZrkFuzz::BytesReader reader(data, size);
  int count = 0;
  for (;;) {
    ipp_t* message = ippNew();
    ipp_state_t state = IPP_STATE_IDLE;
    do {
      state = ippReadIO(&reader, ZrkFuzz::BytesReader::Read, 1, nullptr, message);
    } while (state == IPP_STATE_HEADER || state == IPP_STATE_ATTRIBUTE);
    if (state != IPP_STATE_DATA) {
      ippDelete(message);
      return count;
    }
    ipp_attribute_t* event = ippFindAttribute(message, "notify-subscribed-event", IPP_TAG_KEYWORD);
    const char* name = event == nullptr ? nullptr : ippGetString(event, 0, nullptr);
    if (name != nullptr && NamesPrinterChange(name)) {
      ++count;
    }
    ippDelete(message);
  }
}

// Standard input becomes a file in memory holding the bytes.
void SetStandardInput(const std::uint8_t* data, std::size_t size) {
  const int file = memfd_create("notifier-input", MFD_CLOEXEC);
  ZrkFuzz::Check(file >= 0, "a file in memory for standard input");
  for (std::size_t written = 0; written < size;) {
    const ssize_t count = write(file, data + written, size - written);
    ZrkFuzz::Check(count > 0, "writing standard input");
    written += static_cast<std::size_t>(count);
  }
  ZrkFuzz::Check(lseek(file, 0, SEEK_SET) == 0 && dup2(file, 0) == 0, "standard input in place");
  close(file);
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

// Stand in for the service call of zrk-common: every report is counted and answered.
AgentUnix::IPC::ExchangeResult AgentUnix::IPC::CupsChange() {
  ++cupsChangeCalls;
  ExchangeResult answer;
  answer.kind = ExchangeResult::Kind::Answered;
  answer.status = 200;
  return answer;
}
std::string AgentUnix::IPC::DescribeFailure(const ExchangeResult&) { return "not asked"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetStandardInput(data, size);
  cupsChangeCalls = 0;
  std::string log;
  int status = -1;
  {
    const ZrkFuzz::CapturedLog captured;
    static const char* const argv[] = {"zrk-notifier", "zrk-notifier://", "", nullptr};
    status = ZrkNotifierMain(3, const_cast<char**>(argv));
    log = captured.Text();
  }
  const auto show = [&] { return "log:\n" + log; };
  ZrkFuzz::Check(status == 0, "the notifier ends with status 0", show);
  ZrkFuzz::Check(EndsWith(log, " [notifier] IPP_IDLE\n") || EndsWith(log, " [notifier] IPP_ERROR\n"),
                 "the notifier ends on IPP_IDLE or IPP_ERROR", show);
  const int expected = PrinterChangeMessages(data, size);
  ZrkFuzz::Check(cupsChangeCalls == expected, "one report for each message that names a printer change", [&] {
    return "reports " + std::to_string(cupsChangeCalls) + ", printer change messages " + std::to_string(expected) +
           "\n" + log;
  });
  return 0;
}
