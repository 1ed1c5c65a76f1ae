# The Debian package: `cpack -G DEB` in a build directory (tools/package does it all) makes
# vandrel_<version>_amd64.deb from what `cmake --install` puts in place, with stripped programs,
# dependencies from dpkg-shlibdeps, the licence as the copyright file and the changelog.

set(VANDREL_MAINTAINER "The Vandrel authors <vandrel@example.org>"
  CACHE STRING "The package's maintainer: name and mail address")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)

set(docdir ${CMAKE_INSTALL_DATADIR}/doc/vandrel)
set(packaging ${CMAKE_BINARY_DIR}/packaging)

# Debian's machine-readable copyright file, its licence text taken from LICENSE (after its title
# and copyright line), each empty line written as " .".
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE licence_lines)
set(copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
string(APPEND copyright "Upstream-Name: Vandrel\n\nFiles: *\nCopyright: 2026 The Vandrel authors\nLicense: Expat\n")
set(seen_copyright FALSE)
set(pending_blank FALSE)
foreach(line IN LISTS licence_lines)
  if(NOT seen_copyright)
    if(line MATCHES "^Copyright")
      set(seen_copyright TRUE)
    endif()
    continue()
  endif()
  if(line STREQUAL "")
    set(pending_blank TRUE)
    continue()
  endif()
  if(pending_blank AND NOT copyright MATCHES "License: Expat\n$")
    string(APPEND copyright " .\n")
  endif()
  set(pending_blank FALSE)
  string(APPEND copyright " ${line}\n")
endforeach()
file(WRITE ${packaging}/copyright "${copyright}")

add_custom_command(OUTPUT ${packaging}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${VANDREL_CHANGELOG} ${packaging}/changelog
  COMMAND gzip -9nf ${packaging}/changelog
  DEPENDS ${VANDREL_CHANGELOG}
  COMMENT "Compressing the changelog")
add_custom_target(package_changelog ALL DEPENDS ${packaging}/changelog.gz)

install(FILES ${packaging}/copyright ${packaging}/changelog.gz DESTINATION ${docdir})

set(CPACK_PACKAGE_NAME vandrel)
set(CPACK_PACKAGE_VENDOR "The Vandrel authors")
set(CPACK_PACKAGE_CONTACT "${VANDREL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file find and text search utility")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANDREL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The extended description; CPack puts the summary above it and writes its empty line as " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vandrel finds files by name, attributes, date and size, and searches their
contents for a text. It sees the file tree as DOS did: drive letters, with
C: the root directory, and names matched without regard to case.

The package holds three programs: vdl2, the full edition in a window, with
a built-in browser and a settings notebook; vdlw, a small single-threaded
edition; and vdlc, which runs vdl2's searches on the console.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VANDREL_HOMEPAGE}")
# Files in the package belong to root, whoever builds it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
