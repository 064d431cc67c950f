#!/usr/bin/env bash
# Installs what Tarnwick needs, builds it, writes the sample disc and reads
# the first file of its feature.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
scripts/build.sh

sample=out/sample
build/tools/tarnwick-sample "$sample" >/dev/null
build/cli/tarnwick-cli scan "$sample/HVDVD_TS/FEATURE_1.EVO"
