// zrk-send-documents QUEUE [--raw] FILE...: makes one job on the queue of the local scheduler with
// Create-Job, then sends each file to it with a Send-Document of its own, the last one closing the
// job, and prints the job's id. Each document goes as application/pdf, or as raw data
// (application/vnd.cups-raw) when --raw stands before it.
#include <cups/cups.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool SendDocument(int job, const char* queue, const char* path, const char* format, bool last) {
  std::ifstream file(path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file.is_open()) return false;
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue, job, path, format, last ? 1 : 0) != HTTP_STATUS_CONTINUE)
    return false;
  if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.data(), data.size()) != HTTP_STATUS_CONTINUE) return false;
  return cupsFinishDocument(CUPS_HTTP_DEFAULT, queue) == IPP_STATUS_OK;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zrk-send-documents QUEUE [--raw] FILE...\n");
    return 2;
  }
  const char* queue = argv[1];
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue, "documents one by one", 0, nullptr);
  if (job == 0) {
    std::fprintf(stderr, "zrk-send-documents: Create-Job failed: %s\n", cupsLastErrorString());
    return 1;
  }
  for (int at = 2; at < argc; ++at) {
    const bool raw = std::string(argv[at]) == "--raw" && at + 1 < argc;
    if (raw) ++at;
    if (!SendDocument(job, queue, argv[at], raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_PDF, at == argc - 1)) {
      std::fprintf(stderr, "zrk-send-documents: Send-Document of %s failed: %s\n", argv[at], cupsLastErrorString());
      return 1;
    }
  }
  std::printf("%d\n", job);
  return 0;
}
