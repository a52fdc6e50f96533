# What `cmake --install` puts where, and the Debian package that `make package`
# builds from it (CPack's DEB generator). Tests, benchmarks and the peers that
# only the tests use are never installed.

set(BLARON_PACKAGE_NAME blaron-helpers)
set(CMAKE_INSTALL_DOCDIR "share/doc/${BLARON_PACKAGE_NAME}" CACHE PATH "Documentation (README, licence)")
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(BLARON_PROGRAMS srvlist quorix blsetup ipxhub sapresponder)
install(TARGETS ${BLARON_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages carry the version of project().
set(man_pages)
foreach(program ${BLARON_PROGRAMS})
  configure_file(${PROJECT_SOURCE_DIR}/man/${program}.1 ${CMAKE_BINARY_DIR}/man/${program}.1 @ONLY)
  list(APPEND man_pages ${CMAKE_BINARY_DIR}/man/${program}.1)
endforeach()

if(NOT BLARON_DEBIAN)
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  return()
endif()

# Debian's layout: manual pages and the changelog compressed (gzip -n, so the
# package is the same from one build to the next), the licence as copyright.
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
set(compressed)
foreach(file ${man_pages} ${CMAKE_BINARY_DIR}/debian/changelog)
  get_filename_component(name ${file} NAME)
  set(out ${CMAKE_BINARY_DIR}/debian/gz/${name})
  add_custom_command(OUTPUT ${out}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${out}
    COMMAND gzip -9nf ${out}
    DEPENDS ${file} VERBATIM)
  list(APPEND compressed ${out}.gz)
endforeach()
add_custom_target(debian_files ALL DEPENDS ${compressed})
list(FILTER compressed INCLUDE REGEX "\\.1\\.gz$")
install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md ${CMAKE_BINARY_DIR}/debian/gz/changelog.gz ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${BLARON_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the BLARON helpers authors")
set(CPACK_PACKAGE_CONTACT "the BLARON helpers authors <blaron-helpers@example.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DOS-era NetWare helper programs of BLARON, for Linux")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "SRVLIST lists the NetWare file servers on an IPX network (over a UDP"
  "tunnel or raw Ethernet), QUORIX finds a modem on the serial ports, and"
  "BLSETUP is the full-screen installer of the BLARON watch package. ipxhub"
  "and sapresponder make an IPX network of their own to try SRVLIST on.")
include(CPack)
