# Fails when a source file of a layer includes a header of a layer above it
# or beside it: each folder may include only its own headers and those of
# the folders below it, in this order.
#   cmake -DSOURCE_DIR=<project> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)

# A relative SOURCE_DIR would match no file at all: the check would pass.
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
file(GLOB layerFolders LIST_DIRECTORIES true "${SOURCE_DIR}/base")
if(NOT layerFolders)
    message(FATAL_ERROR "${SOURCE_DIR} holds no base/ folder: no project to check")
endif()

set(layers base ps analysis playlist subtitles mux matroska framing commands report)
# The faces stand side by side on top; the tools above everything.
set(faces cli ui)
# The sample discs and the stream builders stand beside the commands: they
# write streams and playlists, and run no command of the system's own.
set(sampleBelow base ps analysis playlist subtitles mux matroska)

function(allowed_below folder out)
    list(FIND layers ${folder} index)
    if(index GREATER_EQUAL 0)
        list(SUBLIST layers 0 ${index} below)
    elseif(folder IN_LIST faces)
        set(below ${layers})
    elseif(folder STREQUAL "sample")
        set(below ${sampleBelow})
    elseif(folder STREQUAL "tools")
        set(below ${layers} ${faces} sample)
    endif()
    set(${out} ${below} PARENT_SCOPE)
endfunction()

set(violations "")
foreach(folder IN LISTS layers faces ITEMS sample tools)
    allowed_below(${folder} below)
    file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
         ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
    foreach(source IN LISTS sources)
        file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^#include \"[^\"]+\"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^#include \"([^/\"]+)/.*" "\\1" target "${line}")
            if(target STREQUAL line OR target STREQUAL folder OR target IN_LIST below)
                continue()
            endif()
            list(JOIN below ", " belowText)
            list(APPEND violations "${source}: ${line} (${folder}/ may include ${belowText})")
        endforeach()
    endforeach()
endforeach()

if(violations)
    list(LENGTH violations count)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "${count} includes run up or across the layers:\n  ${text}")
endif()
message(STATUS "Every include points down the layers")
