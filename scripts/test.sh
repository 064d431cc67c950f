#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test.
#   scripts/test.sh [--sanitize]   with AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
scripts/build.sh "$@"

build_dir=build
if [ "${1:-}" = "--sanitize" ]; then
    build_dir=build-sanitize
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
