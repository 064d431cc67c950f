#!/usr/bin/env bash
# Configures and builds Tarnwick.
#   scripts/build.sh [--sanitize] [--programs]
# Builds into build/ (or build-sanitize/ with AddressSanitizer and
# UndefinedBehaviorSanitizer). --programs builds the programs alone, without
# the tests, so that only the `build` packages of scripts/install-deps.sh are
# needed; otherwise the tests are built too (the `test` packages). Both use
# the same folder: a later build with the tests reuses what is built.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
options=(-DTARNWICK_WERROR=ON -DTARNWICK_BUILD_TESTS=ON)
for argument in "$@"; do
    case "$argument" in
        --sanitize)
            build_dir=build-sanitize
            options+=(-DTARNWICK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
            ;;
        --programs) options+=(-DTARNWICK_BUILD_TESTS=OFF) ;;
        *) echo "build.sh: unknown option '$argument'" >&2; exit 2 ;;
    esac
done

cmake -S . -B "$build_dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$build_dir"
