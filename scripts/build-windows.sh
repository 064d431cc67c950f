#!/usr/bin/env bash
# Cross-builds Tarnwick for 64-bit Windows with mingw-w64 into build-win/: the
# core, tarnwick-cli.exe, tarnwick-sample.exe and the tests, as static .exe
# files that need no DLL beside them. The Qt window is built on Linux only.
#   scripts/build-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh windows
pugixml=$(scripts/debian-source.sh pugixml)

cmake -S . -B build-win -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake \
    -DTARNWICK_WERROR=ON -DTARNWICK_BUILD_GUI=OFF -DTARNWICK_PUGIXML_SOURCE_DIR="$pugixml" >/dev/null
cmake --build build-win
