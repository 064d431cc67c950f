#!/usr/bin/env bash
# Configures and builds Tarnwick.
#   scripts/build.sh [--sanitize]   build into build/ (or build-sanitize/)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
options=(-DTARNWICK_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
    build_dir=build-sanitize
    options+=(-DTARNWICK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
fi

cmake -S . -B "$build_dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$build_dir"
