#!/usr/bin/env bash
# Checks the spelling of names with clang-tidy (.clang-tidy) over every source
# of the project, through the compile commands of the build folder that
# scripts/test.sh made; fails on any finding.
#   scripts/tidy.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh tidy
build_dir=${1:-build}
if [ ! -f "$build_dir/compile_commands.json" ]; then
    echo "tidy: $build_dir/compile_commands.json is missing: run scripts/test.sh first" >&2
    exit 2
fi

root=$(pwd)
folders='base|ps|analysis|playlist|subtitles|mux|matroska|framing|commands|report|sample|cli|ui|tools|tests'
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# run-clang-tidy exits non-zero on a finding (WarningsAsErrors); its summary
# lines are dropped, the findings kept.
if run-clang-tidy -quiet -p "$build_dir" -j "$(nproc)" "^$root/($folders)/" >"$log" 2>&1; then
    echo "tidy: every name is spelt as .clang-tidy says"
    exit 0
fi
grep -E "error:|warning:" "$log" | sort -u >&2 || cat "$log" >&2
exit 1
