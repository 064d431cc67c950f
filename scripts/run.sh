#!/usr/bin/env bash
# Installs what Tarnwick needs, builds it, writes the sample disc, demultiplexes
# its feature into out/demux and lists what it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
scripts/build.sh --programs

rm -rf out/sample out/demux
build/tools/tarnwick-sample out/sample >/dev/null
mkdir -p out/demux
build/cli/tarnwick-cli demux out/sample/HVDVD_TS/FEATURE_1.EVO -o out/demux
echo "Written to out/demux:"
ls -l out/demux
