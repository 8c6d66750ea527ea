# Installation of plix, its wrapper collection, man page and bash completion,
# and the Debian package built from the same install rules.
include(GNUInstallDirs)

set(PLIX_WRAPPER_INSTALL_DIR "" CACHE PATH
    "Where cmake --install puts the wrappers (empty: PLIX_SYSTEM_DIR; for a per-user install: $HOME/.plix)")
if(PLIX_WRAPPER_INSTALL_DIR)
  set(plix_wrapper_destination "${PLIX_WRAPPER_INSTALL_DIR}")
else()
  set(plix_wrapper_destination "${PLIX_SYSTEM_DIR}")
endif()

# The man page and the completion name the default system wrapper directory;
# a build that reads another one gets copies that name it instead.
set(PLIX_MAN_PAGE "${CMAKE_CURRENT_BINARY_DIR}/plix.1")
set(PLIX_COMPLETION "${CMAKE_CURRENT_BINARY_DIR}/plix.bash")
foreach(pair "doc/plix.1;${PLIX_MAN_PAGE}"
             "completion/plix.bash;${PLIX_COMPLETION}")
  list(GET pair 0 source)
  list(GET pair 1 output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  file(READ "${source}" text)
  string(REPLACE "/usr/local/share/plix" "${PLIX_SYSTEM_DIR}" text "${text}")
  set(old "")
  if(EXISTS "${output}")
    file(READ "${output}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${output}" "${text}")
  endif()
endforeach()

install(TARGETS plix RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PLIX_MAN_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${PLIX_COMPLETION}" RENAME plix
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")
if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/wrappers")
  install(DIRECTORY wrappers/ DESTINATION "${plix_wrapper_destination}"
          USE_SOURCE_PERMISSIONS)
endif()

# Debian package: `cpack -G DEB` in the build directory. The program is
# installed under /usr; the wrappers go where the program reads them.
set(CPACK_PACKAGE_NAME plix)
set(CPACK_PACKAGE_VENDOR "plix developers")
set(CPACK_PACKAGE_CONTACT "plix developers <plix@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "archive extraction driver with a collection of extractor wrappers")
set(CPACK_PACKAGE_DESCRIPTION
    "plix extracts each archive named on its command line into a fresh directory named after the archive, by running the wrapper that recognises the archive's extension, and prints where the result is. Wrappers for the common formats are included; the tools they run are recommended.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PLIX_HOMEPAGE}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The package recommends every package that a wrapper names in its
# missing-tool message ("... install the Debian package NAME"), directly or
# through a "package=NAME" choice, so that the list follows the wrappers.
file(GLOB plix_wrapper_programs CONFIGURE_DEPENDS
     "${CMAKE_CURRENT_SOURCE_DIR}/wrappers/*/extract")
set(plix_tool_packages "")
foreach(program IN LISTS plix_wrapper_programs)
  file(STRINGS "${program}" lines
       REGEX "install the Debian package [a-z0-9]|package=[a-z0-9]")
  foreach(line IN LISTS lines)
    string(REGEX MATCHALL "(Debian package |package=)[a-z0-9][a-z0-9.+-]+"
           names "${line}")
    foreach(name IN LISTS names)
      string(REGEX REPLACE "^(Debian package |package=)" "" name "${name}")
      list(APPEND plix_tool_packages "${name}")
    endforeach()
  endforeach()
endforeach()
list(APPEND plix_tool_packages libmagic1) # a name that tells nothing: content decides
list(REMOVE_DUPLICATES plix_tool_packages)
list(SORT plix_tool_packages)
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS "${plix_tool_packages}")
include(CPack)
