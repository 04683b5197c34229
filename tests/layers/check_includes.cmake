# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the #include lines under SOURCE_DIR against the layers:
#   app <- media <- library <- browser, dashboard, playback, actions, voice <- shell
# A subsystem's ui/ folder sits just above its own GUI-free code. Fails on an include that
# points up the order, on GUI-free code including a widget header, and on any include from
# one subsystem to another of the same layer, one way or both: what two of them share goes a
# layer down.
# cmake -DSOURCE_DIR=src -P check_includes.cmake
cmake_minimum_required(VERSION 3.22)
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR not set")
endif()

set(rank_app 0)
set(rank_media 1)
set(rank_library 2)
foreach(peer browser dashboard playback actions voice)
    set(rank_${peer} 3)
endforeach()
set(rank_shell 4)

# "library/ui/video_card.h" -> subsystem browser, ui 1; "shell/main.cpp" -> shell, ui 0
function(classify path out_sub out_ui)
    string(REGEX MATCH "^([a-z_]+)/(ui/)?" found "${path}")
    set(${out_sub} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    if(CMAKE_MATCH_2)
        set(${out_ui} 1 PARENT_SCOPE)
    else()
        set(${out_ui} 0 PARENT_SCOPE)
    endif()
endfunction()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
list(SORT files)
set(problems "")
foreach(file IN LISTS files)
    classify("${file}" from_sub from_ui)
    if(NOT DEFINED rank_${from_sub})
        string(APPEND problems "  ${file}: folder ${from_sub} has no place in the layers\n")
        continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" target "${line}")
        classify("${target}" to_sub to_ui)
        if(NOT DEFINED rank_${to_sub})
            continue() # a neighbour of the same folder, or a generated header
        endif()
        if(to_ui AND NOT from_ui AND NOT from_sub STREQUAL "shell")
            string(APPEND problems "  ${file}: GUI-free code includes the widget header ${target}\n")
        elseif(rank_${to_sub} GREATER rank_${from_sub})
            string(APPEND problems "  ${file}: includes ${target}, a layer above\n")
        elseif(to_sub STREQUAL from_sub AND to_ui AND NOT from_ui)
            string(APPEND problems "  ${file}: includes ${target}, a layer above\n")
        elseif(rank_${to_sub} EQUAL rank_${from_sub} AND NOT to_sub STREQUAL from_sub)
            string(APPEND problems "  ${file}: includes ${target}, a subsystem of the same layer\n")
        endif()
    endforeach()
endforeach()

if(problems)
    message(FATAL_ERROR "Includes against the layer order:\n${problems}")
endif()
list(LENGTH files count)
message(STATUS "${count} files follow the layer order")
