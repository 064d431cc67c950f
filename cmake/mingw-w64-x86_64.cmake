# Cross-compiles Tarnwick for 64-bit Windows with Debian's mingw-w64 (the
# POSIX-threads variant: std::thread and friends need it):
#   cmake -S . -B build-win -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake \
#         -DTARNWICK_BUILD_GUI=OFF -DTARNWICK_PUGIXML_SOURCE_DIR=<pugixml source>
# scripts/build-windows.sh does all of it. The programs are linked statically,
# so they run on Windows, and under wine, without the compiler's DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARNWICK_MINGW_TARGET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARNWICK_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARNWICK_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${TARNWICK_MINGW_TARGET}-windres)

# Libraries and headers come from the target's tree only, never from the
# build machine's /usr: its headers would hide the target's C library.
set(CMAKE_FIND_ROOT_PATH /usr/${TARNWICK_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Large test files have more sections than the default object format holds.
set(CMAKE_CXX_FLAGS_INIT "-Wa,-mbig-obj")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests run under wine when it is there (Debian's wine64 package puts its
# loader in /usr/lib/wine).
find_program(TARNWICK_WINE NAMES wine64 wine HINTS /usr/lib/wine)
if(TARNWICK_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TARNWICK_WINE})
endif()
