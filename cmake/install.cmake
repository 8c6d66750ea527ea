# Installation of plix, its wrapper collection, man page and shell
# completions, and the Debian package built from the same install rules.
include(GNUInstallDirs)

set(PLIX_WRAPPER_INSTALL_DIR "" CACHE PATH
    "Where cmake --install puts the wrappers (empty: PLIX_SYSTEM_DIR; for a per-user install: $HOME/.plix)")
if(PLIX_WRAPPER_INSTALL_DIR)
  set(plix_wrapper_destination "${PLIX_WRAPPER_INSTALL_DIR}")
else()
  set(plix_wrapper_destination "${PLIX_SYSTEM_DIR}")
endif()

# The man page and the completions name the version and the system wrapper
# directory of this build.
set(PLIX_MAN_PAGE "${CMAKE_CURRENT_BINARY_DIR}/plix.1")
set(PLIX_COMPLETION "${CMAKE_CURRENT_BINARY_DIR}/plix.bash")
set(PLIX_ZSH_COMPLETION "${CMAKE_CURRENT_BINARY_DIR}/_plix")
set(PLIX_FISH_COMPLETION "${CMAKE_CURRENT_BINARY_DIR}/plix.fish")
configure_file(doc/plix.1 "${PLIX_MAN_PAGE}" @ONLY)
configure_file(completion/plix.bash "${PLIX_COMPLETION}" @ONLY)
configure_file(completion/_plix "${PLIX_ZSH_COMPLETION}" @ONLY)
configure_file(completion/plix.fish "${PLIX_FISH_COMPLETION}" @ONLY)

# Each completion goes where its shell looks under the prefix: zsh reads
# vendor-completions of /usr and site-functions of any other prefix, fish
# the vendor_completions.d of every data directory.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(plix_zsh_dir "${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions")
else()
  set(plix_zsh_dir "${CMAKE_INSTALL_DATADIR}/zsh/site-functions")
endif()

install(TARGETS plix RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PLIX_MAN_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${PLIX_COMPLETION}" RENAME plix
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")
install(FILES "${PLIX_ZSH_COMPLETION}" DESTINATION "${plix_zsh_dir}")
install(FILES "${PLIX_FISH_COMPLETION}"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d")
if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/wrappers")
  install(DIRECTORY wrappers/ DESTINATION "${plix_wrapper_destination}"
          USE_SOURCE_PERMISSIONS)
endif()

# Debian package: a build of its own, configured with
#   -DCMAKE_INSTALL_PREFIX=/usr -DPLIX_SYSTEM_DIR=/usr/share/plix
# then `cpack -G DEB` in it (needs dpkg-dev and file). The program reads the
# wrappers where the package puts them, and nothing of the package lies
# under /usr/local, where a source install lives.
set(CPACK_PACKAGE_NAME plix)
set(CPACK_PACKAGE_VENDOR "plix developers")
set(CPACK_PACKAGE_CONTACT "plix developers <plix@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "archive extraction driver with a collection of extractor wrappers")
set(CPACK_PACKAGE_DESCRIPTION
    "plix extracts each archive named on its command line into a fresh
directory named after the archive, by running the wrapper that recognises
the archive's extension, and prints where the result is. Wrappers for the
common formats are included; the tools they run are recommended.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PLIX_HOMEPAGE}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Read by cpack: refuses a build that is not configured for the package, or
# a machine without the tools that compute its dependencies.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/check.cmake")
set(CPACK_PLIX_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_PLIX_SYSTEM_DIR "${PLIX_SYSTEM_DIR}")

# What Debian asks of a package beyond the files of a source install: the
# copyright file, the changelog, a man page compressed with gzip -9n. cpack
# sets PLIX_DEBIAN_PACKAGE when it installs into the package's tree.
set(CPACK_CUSTOM_INSTALL_VARIABLES PLIX_DEBIAN_PACKAGE=ON)
string(TIMESTAMP plix_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(plix_deb_version "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
configure_file(cmake/debian/changelog.in
               "${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian" @ONLY)
install(CODE "
  if(PLIX_DEBIAN_PACKAGE)
    # file(INSTALL) adds DESTDIR itself; the tools run here need it given.
    set(doc \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/plix\")
    set(man \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/plix.1\")
    file(INSTALL \"${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/copyright\"
         \"${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian\"
         DESTINATION \"\${doc}\")
    file(INSTALL \"${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/lintian-overrides\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/lintian/overrides\"
         RENAME plix)
    execute_process(COMMAND gzip -9nf \"\$ENV{DESTDIR}\${doc}/changelog.Debian\"
      \"\$ENV{DESTDIR}\${man}\" COMMAND_ERROR_IS_FATAL ANY)
    # The wrappers keep the modes of the checkout, which a umask of 002
    # leaves group-writable; Debian wants 0755 and 0644.
    execute_process(COMMAND chmod -R go-w
      \"\$ENV{DESTDIR}${plix_wrapper_destination}\" COMMAND_ERROR_IS_FATAL ANY)
  endif()
")

# The package recommends every package that a wrapper names in its
# missing-tool message ("... install the Debian package NAME"), directly or
# through a "package=NAME" choice, so that the list follows the wrappers
# (and the scripts beside them that they source).
file(GLOB plix_wrapper_programs CONFIGURE_DEPENDS
     "${CMAKE_CURRENT_SOURCE_DIR}/wrappers/*/extract"
     "${CMAKE_CURRENT_SOURCE_DIR}/wrappers/*/*.sh")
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
# Debian's essential packages are always installed, and a package must not
# name them without a version.
list(REMOVE_ITEM plix_tool_packages bash coreutils dpkg findutils grep gzip
     sed tar)
list(APPEND plix_tool_packages libmagic1) # a name that tells nothing: content decides
list(REMOVE_DUPLICATES plix_tool_packages)
list(SORT plix_tool_packages)
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS "${plix_tool_packages}")
include(CPack)
