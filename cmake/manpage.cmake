# vandrel_manpage(page): configures the manual page <page> of this directory with the project's
# version, compresses it as Debian's policy asks (gzip -9n: no name, no time stamp, so the package
# is reproducible) and installs it in section 1.
function(vandrel_manpage page)
  set(configured ${CMAKE_CURRENT_BINARY_DIR}/${page})
  configure_file(${page} ${configured} @ONLY)
  add_custom_command(OUTPUT ${configured}.gz
    COMMAND gzip -9nkf ${configured}
    DEPENDS ${configured}
    COMMENT "Compressing ${page}")
  string(REPLACE "." "_" target ${page})
  add_custom_target(manpage_${target} ALL DEPENDS ${configured}.gz)
  install(FILES ${configured}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
