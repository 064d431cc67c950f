# Debian's libraries are built for the machine that builds. A cross build
# takes from them only what needs no build, the headers of header-only
# libraries, and compiles the rest from sources. Each package gets a package
# configuration of its own under <build>/cross-packages, so that the project's
# find_package() calls work unchanged.

set(TARNWICK_PUGIXML_SOURCE_DIR "" CACHE PATH
    "pugixml's source tree (the folder holding src/pugixml.cpp), compiled into a cross build")
set(TARNWICK_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest's source tree (Debian: googletest), compiled into a cross build's tests")

set(_tarnwick_cross_packages ${CMAKE_BINARY_DIR}/cross-packages)

# Writes <package>Config.cmake (with `body`) and points find_package at it.
function(_tarnwick_cross_package package body)
    set(dir ${_tarnwick_cross_packages}/${package})
    file(WRITE ${dir}/${package}Config.cmake "${body}")
    # Version requests are answered by Debian's own version file, if any.
    foreach(debian_dir /usr/share/cmake/${package} /usr/lib/cmake/${package})
        if(EXISTS ${debian_dir}/${package}ConfigVersion.cmake)
            file(WRITE ${dir}/${package}ConfigVersion.cmake
                 "include(\"${debian_dir}/${package}ConfigVersion.cmake\")\n")
            break()
        endif()
    endforeach()
    set(${package}_DIR ${dir} CACHE PATH "Package configuration of a cross build" FORCE)
endfunction()

# tarnwick_cross_header_only(<package> <target> <entry>...): a header-only
# library whose <entry> files or folders lie in /usr/include. They are linked
# into a folder of their own, so that the target's include path never holds
# /usr/include itself.
function(tarnwick_cross_header_only package target)
    foreach(entry IN LISTS ARGN)
        if(NOT EXISTS /usr/include/${entry})
            return()  # not installed: find_package() says so where it is wanted
        endif()
    endforeach()
    set(include_dir ${_tarnwick_cross_packages}/${package}/include)
    file(MAKE_DIRECTORY ${include_dir})
    foreach(entry IN LISTS ARGN)
        file(CREATE_LINK /usr/include/${entry} ${include_dir}/${entry} SYMBOLIC)
    endforeach()
    _tarnwick_cross_package(${package} "\
if(NOT TARGET ${target})
    add_library(${target} INTERFACE IMPORTED)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${include_dir}\")
endif()
")
endfunction()

tarnwick_cross_header_only(nlohmann_json nlohmann_json::nlohmann_json nlohmann)
tarnwick_cross_header_only(CLI11 CLI11::CLI11 CLI)
tarnwick_cross_header_only(valijson valijson valijson)

# pugixml: its one source file, with the headers of the same source tree.
if(TARNWICK_PUGIXML_SOURCE_DIR)
    if(NOT EXISTS ${TARNWICK_PUGIXML_SOURCE_DIR}/src/pugixml.cpp)
        message(FATAL_ERROR
                "TARNWICK_PUGIXML_SOURCE_DIR: no src/pugixml.cpp in ${TARNWICK_PUGIXML_SOURCE_DIR}")
    endif()
    add_library(tarnwick_pugixml STATIC ${TARNWICK_PUGIXML_SOURCE_DIR}/src/pugixml.cpp)
    target_include_directories(tarnwick_pugixml SYSTEM PUBLIC ${TARNWICK_PUGIXML_SOURCE_DIR}/src)
    add_library(pugixml::pugixml ALIAS tarnwick_pugixml)
    _tarnwick_cross_package(pugixml "")
endif()

# GoogleTest, built only for the tests that link it.
if(TARNWICK_BUILD_TESTS AND EXISTS ${TARNWICK_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(${TARNWICK_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest
                     EXCLUDE_FROM_ALL SYSTEM)
    _tarnwick_cross_package(GTest "")
endif()
