# The driver's further models, each the shipped PPD with a few lines changed, made at configure
# time so that the models never drift apart. Being models of their own, with a NickName of their
# own, each is what an upgrade's PPD update gives its queues again, so the administrator's choice
# stays.
#   zrk_make_model_ppd(SOURCE_PPD RESULT_PPD TEXT REPLACEMENT [TEXT REPLACEMENT ...])
# Each TEXT must occur in the shipped PPD, or the build stops naming it. Neither may hold a
# semicolon, which would split CMake's list.
function(zrk_make_model_ppd source result)
  file(READ "${source}" ppd)
  set(replacements ${ARGN})
  list(LENGTH replacements count)
  math(EXPR last "${count} - 1")
  foreach(at RANGE 0 ${last} 2)
    math(EXPR with "${at} + 1")
    list(GET replacements ${at} text)
    list(GET replacements ${with} replacement)
    string(FIND "${ppd}" "${text}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "${source} no longer holds: ${text}")
    endif()
    string(REPLACE "${text}" "${replacement}" ppd "${ppd}")
  endforeach()
  file(WRITE "${result}" "${ppd}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
endfunction()

# The scheduler takes the cheapest chain, and its own pass-through for raw jobs (lp -o raw) costs
# 0: this line, at -1, sends raw jobs through zrk-filter too.
set(ZRK_PDF_FILTER_LINE "*cupsFilter2: \"application/vnd.cups-pdf application/vnd.cups-zrk 0 zrk-filter\"")
set(ZRK_RAW_FILTER_LINES "${ZRK_PDF_FILTER_LINE}\n*cupsFilter2: \"application/vnd.cups-raw application/vnd.cups-zrk -1 zrk-filter\"")

# "Raw jobs reported too": raw jobs go through zrk-filter as well.
function(zrk_make_raw_jobs_ppd source result)
  zrk_make_model_ppd("${source}" "${result}"
    "and sends every job but raw ones through" "and sends every job, raw ones too, through"
    "/zrk-print-agent.ppd" "/zrk-print-agent-raw.ppd"
    "*PCFileName: \"ZRKAGENT.PPD\"" "*PCFileName: \"ZRKAGRAW.PPD\""
    "*ModelName: \"ZRK Print Agent Queue\"" "*ModelName: \"ZRK Print Agent Queue Reporting Raw Jobs\""
    "*ShortNickName: \"ZRK Print Agent Queue\"" "*ShortNickName: \"ZRK Print Agent Queue raw\""
    "*NickName: \"ZRK Print Agent Queue\"" "*NickName: \"ZRK Print Agent Queue, raw jobs reported too\""
    "${ZRK_PDF_FILTER_LINE}" "${ZRK_RAW_FILTER_LINES}")
endfunction()

# "Strict accounting": raw jobs go through zrk-filter as well, and the queue's keyword tells
# zrk-filter that nothing of it prints unless the service decided so. Only the administrator
# changes a queue's PPD; nothing a user passes with a job reaches this keyword.
function(zrk_make_strict_ppd source result)
  zrk_make_model_ppd("${source}" "${result}"
    "and sends every job but raw ones through" "and sends every job, raw ones too, through"
    "decides whether it goes on:" "decides whether it goes on. Strict accounting: nothing of the queue prints\n*% that the service has not decided. While the service cannot be asked, jobs wait, and data\n*% that is not a PDF stops unprinted (man zrk-print-agent). The queue is made so:"
    "/zrk-print-agent.ppd" "/zrk-print-agent-strict.ppd"
    "*PCFileName: \"ZRKAGENT.PPD\"" "*PCFileName: \"ZRKAGSTR.PPD\""
    "*ModelName: \"ZRK Print Agent Queue\"" "*ModelName: \"ZRK Print Agent Queue with Strict Accounting\""
    "*ShortNickName: \"ZRK Print Agent Queue\"" "*ShortNickName: \"ZRK Print Agent Queue strict\""
    "*NickName: \"ZRK Print Agent Queue\"" "*NickName: \"ZRK Print Agent Queue, strict accounting\""
    "${ZRK_PDF_FILTER_LINE}" "${ZRK_RAW_FILTER_LINES}\n*zrkAccounting: strict")
endfunction()
