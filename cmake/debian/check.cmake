# Read by cpack before it builds a package. The Debian package needs a build
# configured for it, and dpkg-shlibdeps (dpkg-dev) and file to compute its
# dependencies: without them cpack would build a package that depends on
# nothing, or stop half-way.
if(CPACK_GENERATOR STREQUAL "DEB")
  if(NOT CPACK_PLIX_INSTALL_PREFIX STREQUAL "/usr"
     OR NOT CPACK_PLIX_SYSTEM_DIR STREQUAL "/usr/share/plix")
    message(FATAL_ERROR "the Debian package needs a build of its own: "
      "cmake -S SOURCE -B build-deb -DBUILD_TESTING=OFF "
      "-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr "
      "-DPLIX_SYSTEM_DIR=/usr/share/plix")
  endif()
  foreach(tool dpkg-shlibdeps file gzip)
    find_program(plix_found_${tool} ${tool})
    if(NOT plix_found_${tool})
      message(FATAL_ERROR "the Debian package needs ${tool}: "
        "apt-get install dpkg-dev file gzip")
    endif()
  endforeach()
endif()
