# Checks the dynamic interface of libzrk-ipp-tools: exactly the three names callers may use,
# the soname, the private library folder as its run-time search path (RUNPATH, that folder
# alone), libcups linked and fmt not.
#   cmake -DLIBRARY=path/to/libzrk-ipp-tools.so -P CheckExports.cmake

function(run_tool output)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}): ${errors}")
  endif()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

run_tool(symbols nm -D --defined-only --demangle "${LIBRARY}")
string(REGEX REPLACE "\n$" "" symbols "${symbols}")
string(REPLACE "\n" ";" symbol_lines "${symbols}")
set(names "")
foreach(line IN LISTS symbol_lines)
  # "ADDRESS TYPE NAME"
  string(REGEX REPLACE "^[0-9a-fA-F]+ [A-Za-z] " "" name "${line}")
  list(APPEND names "${name}")
endforeach()
list(SORT names)
set(expected
  "AgentUnix::Constants::cupsSubscriptionsPath"
  "AgentUnix::Constants::zrkNotifierUrl"
  "RegisterZrkNotifier")
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exported symbols are\n  ${names}\nexpected\n  ${expected}")
endif()

run_tool(dynamic readelf -d "${LIBRARY}")
if(NOT dynamic MATCHES "\\(SONAME\\)[^\n]*\\[libzrk-ipp-tools\\.so\\]")
  message(FATAL_ERROR "soname is not libzrk-ipp-tools.so:\n${dynamic}")
endif()
if(NOT dynamic MATCHES "\\(RUNPATH\\)[^\n]*\\[/usr/lib/zrk-print-agent\\]" OR dynamic MATCHES "\\(RPATH\\)")
  message(FATAL_ERROR "the library's run-time search path is not RUNPATH /usr/lib/zrk-print-agent:\n${dynamic}")
endif()
if(NOT dynamic MATCHES "\\(NEEDED\\)[^\n]*\\[libcups\\.so")
  message(FATAL_ERROR "libcups is not linked:\n${dynamic}")
endif()
if(dynamic MATCHES "libfmt")
  message(FATAL_ERROR "fmt must not be linked:\n${dynamic}")
endif()
message(STATUS "exports: ${names}")
