# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the built program into a scratch prefix and checks what landed there: every file in
# its place, the menu entry's own promises (the program it runs exists, files go to it as %F),
# then desktop-file-validate and appstreamcli validate on the installed files.
#   cmake -DBINARY_DIR=build -DSTAGE=/tmp/stage -DDESKTOP_ID=org.orvela.VideoRozir
#         [-DBREAK=desktop|metainfo|icon] -P packaging/check_install_tree.cmake
# BREAK damages one installed file first, so that the check is seen to refuse it.

cmake_minimum_required(VERSION 3.22)

foreach(var BINARY_DIR STAGE DESKTOP_ID)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_install_tree: ${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${STAGE}/usr
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

set(usr ${STAGE}/usr)
set(desktop ${usr}/share/applications/${DESKTOP_ID}.desktop)
set(metainfo ${usr}/share/metainfo/${DESKTOP_ID}.metainfo.xml)
set(icons ${usr}/share/icons/hicolor)

if(BREAK STREQUAL "desktop")
    file(READ ${desktop} text)
    string(REGEX REPLACE "\nName=[^\n]*" "" text "${text}")
    file(WRITE ${desktop} "${text}")
elseif(BREAK STREQUAL "metainfo")
    file(READ ${metainfo} text)
    string(REGEX REPLACE "<summary>[^<]*</summary>" "" text "${text}")
    file(WRITE ${metainfo} "${text}")
elseif(BREAK STREQUAL "icon")
    file(REMOVE ${icons}/128x128/apps/${DESKTOP_ID}.png)
endif()

# Every file in its place.
foreach(file bin/orvela-video-rozir libexec/orvela-video-rozir/install_voice_components.sh)
    if(NOT EXISTS ${usr}/${file} OR IS_DIRECTORY ${usr}/${file})
        message(FATAL_ERROR "missing from the installed tree: ${file}")
    endif()
    # The executable bit: the user's launcher runs the one, the program runs the other.
    execute_process(COMMAND test -x ${usr}/${file} RESULT_VARIABLE not_executable)
    if(NOT not_executable EQUAL 0)
        message(FATAL_ERROR "installed without the right to run: ${file}")
    endif()
endforeach()
foreach(file ${desktop} ${metainfo} ${icons}/scalable/apps/${DESKTOP_ID}.svg
             ${usr}/share/man/man1/orvela-video-rozir.1.gz)
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "missing from the installed tree: ${file}")
    endif()
endforeach()
# Each PNG is the size its folder says (width and height from the PNG header).
foreach(size 48 128 256)
    set(png ${icons}/${size}x${size}/apps/${DESKTOP_ID}.png)
    if(NOT EXISTS ${png})
        message(FATAL_ERROR "missing icon: ${png}")
    endif()
    file(READ ${png} header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 0 16 signature)
    string(SUBSTRING "${header}" 32 8 width_hex)
    string(SUBSTRING "${header}" 40 8 height_hex)
    math(EXPR width "0x${width_hex}")
    math(EXPR height "0x${height_hex}")
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
        message(FATAL_ERROR "${png} is no ${size}x${size} PNG (${width}x${height})")
    endif()
endforeach()

# The menu entry runs the installed program, hands it the chosen files, and sits in the video
# players' menus. (Read whole: its lists hold semicolons, which CMake would take apart.)
file(READ ${desktop} entry)
function(entry_value key out)
    if(entry MATCHES "(^|\n)${key}=([^\n]*)")
        set(${out} "${CMAKE_MATCH_2}" PARENT_SCOPE)
    else()
        message(FATAL_ERROR "the menu entry has no ${key} line")
    endif()
endfunction()
entry_value(Exec exec_value)
if(NOT exec_value MATCHES "^([^ ]+) %F$")
    message(FATAL_ERROR "the menu entry's Exec line is not 'program %F': ${exec_value}")
endif()
if(NOT EXISTS ${usr}/bin/${CMAKE_MATCH_1})
    message(FATAL_ERROR "the menu entry runs ${CMAKE_MATCH_1}, which is not installed in bin")
endif()
entry_value(Categories categories)
if(NOT categories STREQUAL "AudioVideo;Video;Player;")
    message(FATAL_ERROR "unexpected categories: ${categories}")
endif()
entry_value(Icon icon_value)
if(NOT icon_value STREQUAL DESKTOP_ID)
    message(FATAL_ERROR "the menu entry's icon is not the installed one: ${icon_value}")
endif()
# The desktop ties the program's windows to the entry by their WM_CLASS, which is the installed
# program's name.
entry_value(StartupWMClass wm_class)
if(NOT EXISTS ${usr}/bin/${wm_class})
    message(FATAL_ERROR "the menu entry's StartupWMClass is not the program's name: ${wm_class}")
endif()
# Untranslated texts for every desktop, with the French ones beside them.
foreach(key Name Comment GenericName Keywords)
    entry_value("${key}\\[fr\\]" french)
endforeach()
entry_value(MimeType mime_types)
foreach(type video/mp4 video/x-matroska video/webm video/x-msvideo video/quicktime video/mpeg)
    string(FIND ";${mime_types}" ";${type};" at)
    if(at LESS 0)
        message(FATAL_ERROR "the menu entry does not open ${type}: ${mime_types}")
    endif()
endforeach()

# The validators.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
if(NOT DESKTOP_FILE_VALIDATE OR NOT APPSTREAMCLI)
    message(FATAL_ERROR "desktop-file-validate and appstreamcli are needed (Debian desktop-file-utils, appstream)")
endif()
execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${desktop} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
message(STATUS "desktop-file-validate ${desktop}: exit ${rc}\n${out}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate refused the menu entry:\n${out}")
endif()
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net ${metainfo} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
message(STATUS "appstreamcli validate --no-net ${metainfo}: exit ${rc}\n${out}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate refused the metadata:\n${out}")
endif()
# The tree as a whole: the metadata with the menu entry and the icons it names.
execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net ${STAGE} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
message(STATUS "appstreamcli validate-tree --no-net ${STAGE}: exit ${rc}\n${out}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate-tree refused the installed tree:\n${out}")
endif()
message(STATUS "installed tree under ${STAGE} checked")
