# What `cmake --install` puts under its prefix (DESTDIR honoured): the programs in bin/, a man
# page for each in share/man/man1/, the README, the guide and method of docs/, the licence and
# the example in share/doc/corvane/.
# Included after every program's folder, so each program is installed only once it exists.
include(GNUInstallDirs)

# Debian's layout, whatever the umask of the machine that installs or packages.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

find_program(GZIP_PROGRAM gzip REQUIRED)

set(corvane_man_pages)
foreach(program duokin prevantor predulan preduokin duoscan duocheck)
  if(NOT TARGET ${program})
    continue()
  endif()
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # The page's one source is man/<program>.1.in; the build adds the version and compresses it
  # (-n: no name or time stamp inside, so the same source gives the same file).
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/${program}.1.in ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz
                     COMMAND ${GZIP_PROGRAM} -9 -n -k -f ${page}
                     DEPENDS ${page}
                     COMMENT "Compressing the man page of ${program}"
                     VERBATIM)
  list(APPEND corvane_man_pages ${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${corvane_man_pages})
install(FILES ${corvane_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES README.md LICENSE docs/guide.md docs/method.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
