#!/usr/bin/env bash
# Pictures of the window after "Read EVO" on the sample disc, at the design
# size and enlarged, taken under Xvfb: docs/screenshot.png, docs/screenshot-large.png.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh screenshot
scripts/build.sh >/dev/null
rm -rf out/sample
build/tools/tarnwick-sample out/sample >/dev/null
mkdir -p docs
shoot() {
    xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
        build/tools/tarnwick-screenshot out/sample/HVDVD_TS/FEATURE_1.EVO "$@"
}
shoot docs/screenshot.png
shoot docs/screenshot-large.png 640 480
echo "docs/screenshot.png docs/screenshot-large.png"
