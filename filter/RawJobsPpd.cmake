# The driver's second model, "raw jobs reported too": the shipped PPD with one line more, which
# sends raw jobs (lp -o raw) through zrk-filter as well. The scheduler takes the cheapest chain and
# its own pass-through for raw jobs costs 0, so this one costs -1. Being a model of its own, it is
# what an upgrade's PPD update gives such a queue again, so the administrator's choice stays.
# Made from the shipped PPD at configure time, so the two never drift apart.
#   zrk_make_raw_jobs_ppd(SOURCE_PPD RESULT_PPD)
function(zrk_make_raw_jobs_ppd source result)
  file(READ "${source}" ppd)
  set(replacements
    "and sends every job but raw ones through" "and sends every job, raw ones too, through"
    "/zrk-print-agent.ppd" "/zrk-print-agent-raw.ppd"
    "*PCFileName: \"ZRKAGENT.PPD\"" "*PCFileName: \"ZRKAGRAW.PPD\""
    "*ModelName: \"ZRK Print Agent Queue\"" "*ModelName: \"ZRK Print Agent Queue Reporting Raw Jobs\""
    "*ShortNickName: \"ZRK Print Agent Queue\"" "*ShortNickName: \"ZRK Print Agent Queue raw\""
    "*NickName: \"ZRK Print Agent Queue\"" "*NickName: \"ZRK Print Agent Queue, raw jobs reported too\""
    "*cupsFilter2: \"application/vnd.cups-pdf application/vnd.cups-zrk 0 zrk-filter\""
    "*cupsFilter2: \"application/vnd.cups-pdf application/vnd.cups-zrk 0 zrk-filter\"\n*cupsFilter2: \"application/vnd.cups-raw application/vnd.cups-zrk -1 zrk-filter\"")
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
