# cpack -G DEB builds a Debian package with the same layout as cmake --install; its library
# dependencies are worked out from the built binaries.
set(CPACK_PACKAGE_NAME "zrk-print-agent-cups")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "ZRK Print Agent maintainers <root@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CUPS filter, notifier and subscription library for the ZRK print agent")
set(CPACK_PACKAGE_DESCRIPTION
  "zrk-filter reports PDF jobs of zrk:// queues to the local print agent service and passes
them on or holds them back as it decides; zrk-notifier tells the service of printer changes;
libzrk-ipp-tools registers the notifier with the scheduler.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "cups-daemon")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")
include(CPack)
