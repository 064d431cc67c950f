#!/usr/bin/env bash
# Pictures of the window on the sample disc, taken under Xvfb with a window
# manager (openbox), frame and title bar included, into docs/:
#   screenshot.png          after "Read EVO", at the smallest size
#   screenshot-large.png    the same, enlarged
#   screenshot-options.png  the "Options" page
#   screenshot-xpl.png      the "XPL" page after "Read XPL"
#   screenshot-closing.png  closed while "Rebuild" runs: the status bar says
#                           the window waits, the remaining time stays in view
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh screenshot
scripts/build.sh --programs >/dev/null
rm -rf out/sample out/sample-long out/rebuilt
build/tools/tarnwick-sample out/sample >/dev/null
build/tools/tarnwick-sample out/sample-long --seconds 40 >/dev/null
mkdir -p docs out/rebuilt

# Runs one command on a fresh X server once its window manager manages windows.
session() {
    xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" bash -c '
        openbox >/dev/null 2>&1 &
        for _ in $(seq 100); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
            sleep 0.1
        done
        "$@"' session "$@"
}
shoot() {
    session build/tools/tarnwick-screenshot "$@"
}
shoot out/sample/HVDVD_TS/FEATURE_1.EVO docs/screenshot.png
shoot out/sample/HVDVD_TS/FEATURE_1.EVO docs/screenshot-large.png --size 640 480
shoot out/sample/HVDVD_TS/FEATURE_1.EVO docs/screenshot-options.png --page 5
shoot out/sample/HVDVD_TS/FEATURE_1.EVO docs/screenshot-xpl.png --size 640 480 --page 4
shoot out/sample-long/HVDVD_TS/FEATURE_1.EVO docs/screenshot-closing.png --closing \
    --output out/rebuilt
echo docs/screenshot.png docs/screenshot-large.png docs/screenshot-options.png \
    docs/screenshot-xpl.png docs/screenshot-closing.png
