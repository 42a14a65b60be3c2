# Where everything is installed. Every destination is relative to the install prefix
# (CMAKE_INSTALL_PREFIX, /usr by default, or cmake --install --prefix), so a staged or relocated
# install puts the whole layout under that prefix.

# CUPS says where it looks for its programs: its pkg-config file where there is one,
# else cups-config. Both answer with absolute folders under CUPS's own prefix; they are kept
# relative to that prefix, so that with the default prefix /usr the programs land exactly where
# the installed scheduler runs them.
# These are plain variables, not cache entries: the prefix alone moves the layout.
function(zrk_cups_folder variable pkg_config_name cups_config_option fallback)
  set(folder "")
  set(cups_prefix "")
  pkg_get_variable(folder cups "${pkg_config_name}")
  if(folder)
    pkg_get_variable(cups_prefix cups prefix)
  else()
    find_program(ZRK_CUPS_CONFIG cups-config)
    if(ZRK_CUPS_CONFIG)
      execute_process(COMMAND "${ZRK_CUPS_CONFIG}" "${cups_config_option}"
        OUTPUT_VARIABLE folder OUTPUT_STRIP_TRAILING_WHITESPACE)
      set(cups_prefix "/usr")
    endif()
  endif()
  if(folder AND cups_prefix)
    file(RELATIVE_PATH folder "${cups_prefix}" "${folder}")
  else()
    set(folder "${fallback}")
  endif()
  set(${variable} "${folder}" PARENT_SCOPE)
endfunction()

# The scheduler's ServerBin folder.
zrk_cups_folder(ZRK_CUPS_SERVERBIN cups_serverbin --serverbin lib/cups)
# The check looks there for the two programs when cups-files.conf names no ServerBin of its own.
target_compile_definitions(zrk-check-core PRIVATE
  ZRK_CUPS_SERVERBIN_PATH="${CMAKE_INSTALL_PREFIX}/${ZRK_CUPS_SERVERBIN}")
# cups-driverd lists every PPD under share/ppd for lpinfo -m and lpadmin -m.
set(ZRK_PPD_DIR "${CMAKE_INSTALL_DATADIR}/ppd/zrk-print-agent")

# The scheduler runs every file in its filter and notifier folders only when it belongs to root
# and nobody else may write it.
set(ZRK_PROGRAM_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(ZRK_FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS zrk-filter DESTINATION "${ZRK_CUPS_SERVERBIN}/filter" PERMISSIONS ${ZRK_PROGRAM_PERMISSIONS})
install(TARGETS zrk-notifier DESTINATION "${ZRK_CUPS_SERVERBIN}/notifier" PERMISSIONS ${ZRK_PROGRAM_PERMISSIONS})
install(TARGETS zrk-ipp-tools LIBRARY DESTINATION "${ZRK_PRIVATE_LIBDIR}" PERMISSIONS ${ZRK_FILE_PERMISSIONS})
install(TARGETS zrk-cancel-notifier-subscriptions zrk-register-notifier
  DESTINATION "${ZRK_PRIVATE_LIBDIR}" PERMISSIONS ${ZRK_PROGRAM_PERMISSIONS})
install(TARGETS zrk-print-agent-check DESTINATION "${CMAKE_INSTALL_SBINDIR}" PERMISSIONS ${ZRK_PROGRAM_PERMISSIONS})
install(FILES filter/zrk-print-agent.ppd "${ZRK_RAW_JOBS_PPD}" "${ZRK_STRICT_PPD}" DESTINATION "${ZRK_PPD_DIR}" PERMISSIONS ${ZRK_FILE_PERMISSIONS})

# The manual pages: the administrator's overview, and one for each program.
install(FILES man/zrk-print-agent.7 DESTINATION "${CMAKE_INSTALL_MANDIR}/man7" PERMISSIONS ${ZRK_FILE_PERMISSIONS})
install(FILES man/zrk-filter.8 man/zrk-notifier.8 man/zrk-cancel-notifier-subscriptions.8 man/zrk-register-notifier.8
  man/zrk-print-agent-check.8
  DESTINATION "${CMAKE_INSTALL_MANDIR}/man8" PERMISSIONS ${ZRK_FILE_PERMISSIONS})
