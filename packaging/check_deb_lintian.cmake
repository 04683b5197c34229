# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package of the build with cpack and runs lintian on it: no error and no
# warning may remain (information lines are let through).
#   cmake -DBINARY_DIR=build -DSTAGE=/tmp/stage [-DBREAK=copyright] -P packaging/check_deb_lintian.cmake
# BREAK=copyright takes the copyright file out of the package first, so that the check is seen
# to refuse a package lintian refuses.

cmake_minimum_required(VERSION 3.22)

foreach(var BINARY_DIR STAGE)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_deb_lintian: ${var} is not set")
    endif()
endforeach()
find_program(LINTIAN lintian)
find_program(DPKG_DEB dpkg-deb)
if(NOT LINTIAN OR NOT DPKG_DEB)
    message(FATAL_ERROR "lintian and dpkg-deb are needed (Debian lintian, dpkg)")
endif()

file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${BINARY_DIR}/CPackConfig.cmake -B ${STAGE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB debs ${STAGE}/*.deb)
list(LENGTH debs count)
if(NOT rc EQUAL 0 OR NOT count EQUAL 1)
    message(FATAL_ERROR "cpack made no package:\n${out}")
endif()
set(deb ${debs})

if(BREAK STREQUAL "copyright")
    set(tree ${STAGE}/tree)
    execute_process(COMMAND ${DPKG_DEB} -R ${deb} ${tree} RESULT_VARIABLE rc)
    file(REMOVE ${tree}/usr/share/doc/orvela-video-rozir/copyright)
    file(STRINGS ${tree}/DEBIAN/md5sums sums)
    list(FILTER sums EXCLUDE REGEX "usr/share/doc/orvela-video-rozir/copyright$")
    list(JOIN sums "\n" sums)
    file(WRITE ${tree}/DEBIAN/md5sums "${sums}\n")
    set(deb ${STAGE}/broken.deb)
    execute_process(COMMAND ${DPKG_DEB} --root-owner-group -b ${tree} ${deb} RESULT_VARIABLE rc OUTPUT_QUIET)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "dpkg-deb could not rebuild the damaged package")
    endif()
endif()

# lintian refuses to run as root without saying so; its own exit status follows --fail-on.
execute_process(COMMAND ${LINTIAN} --fail-on error,warning --display-info ${deb}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "lintian ${deb}: exit ${rc}\n${out}")
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" refused "${out}")
if(NOT rc EQUAL 0 OR refused)
    message(FATAL_ERROR "lintian refused the package:\n${out}${err}")
endif()
