// zrk-restart-held JOB: restarts a job of the local scheduler held, in one Restart-Job request
// with job-hold-until indefinite, as IPP lets a client do: the job runs again only once released,
// and its copies and options can be changed meanwhile. (lp -i JOB -H restart -H indefinite sends
// two requests, and the job may run again before the second arrives.)
#include <cups/cups.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zrk-restart-held JOB\n");
    return 2;
  }
  ipp_t* request = ippNewRequest(IPP_OP_RESTART_JOB);
  const std::string job = std::string("ipp://localhost/jobs/") + argv[1];
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, job.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "job-hold-until", nullptr, "indefinite");
  ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/jobs/"));
  if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
    std::fprintf(stderr, "zrk-restart-held: Restart-Job failed: %s\n", cupsLastErrorString());
    return 1;
  }
  return 0;
}
