# The release described by packaging/changelog: its latest entry must be the version project()
# gives (a mismatch stops here rather than producing a package whose changelog disagrees with it),
# and its date is the release date of the AppStream data (VANDREL_RELEASE_DATE, YYYY-MM-DD).
set(VANDREL_CHANGELOG ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VANDREL_CHANGELOG})
file(STRINGS ${VANDREL_CHANGELOG} changelog_lines)
list(GET changelog_lines 0 changelog_top)
if(NOT changelog_top MATCHES "^vandrel \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the latest entry is not version ${PROJECT_VERSION}: ${changelog_top}")
endif()
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(day ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_3})
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
    if(month LESS 10)
      set(month 0${month})
    endif()
    set(VANDREL_RELEASE_DATE ${year}-${month}-${day})
    break()
  endif()
endforeach()
if(NOT VANDREL_RELEASE_DATE)
  message(FATAL_ERROR "packaging/changelog: the latest entry has no trailer line with a date")
endif()

set(VANDREL_HOMEPAGE "https://example.org/vandrel" CACHE STRING
  "The project's home page, named in the AppStream data; its docs/ holds the screenshots")

# vandrel_metainfo(id): the AppStream data <id>.metainfo.xml.in of this directory, with the
# version, the release date and the home page filled in, installed for software centres.
function(vandrel_metainfo id)
  configure_file(${id}.metainfo.xml.in ${CMAKE_CURRENT_BINARY_DIR}/${id}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endfunction()
