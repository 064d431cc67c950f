#!/usr/bin/env bash
# Cross-builds Tarnwick for Windows (scripts/build-windows.sh), runs the tests
# of the core and of tarnwick-cli.exe under wine, and checks that
# tarnwick-cli.exe demultiplexes the sample disc into the same bytes, with the
# same message log, as the Linux build.
#   scripts/test-windows.sh
# Wine runs in a throwaway prefix, without a display (the programs are
# console programs), and is ended with it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-windows.sh
scripts/build.sh --programs

# Debian's wine64 package keeps its loader in /usr/lib/wine; other
# installations have wine64 or wine on the PATH.
wine=""
for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then
        wine=$candidate
        break
    fi
done
[ -n "$wine" ] || { echo "test-windows: no wine found" >&2; exit 1; }
wineserver=$(dirname "$wine")/wineserver64
[ -x "$wineserver" ] || wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-wine.XXXXXX")
export WINEPREFIX
export WINEDEBUG=-all
# No Mono, no Gecko, no menu entries: nothing a console program needs.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine turns the arguments it passes on into UTF-16 by the locale's encoding.
export LC_ALL=C.UTF-8
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-windows.XXXXXX")
finish() {
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX" "$work"
}
trap finish EXIT

# One server for the whole run, instead of one per program. The prefix's
# background services start with it, holding nothing of ours open: started
# by a test program, they would keep its output pipe open, and ctest would
# wait for them.
echo "Preparing the wine prefix" >&2
start=$(date +%s)
"$wineserver" -p
"$wine" wineboot --init </dev/null >/dev/null 2>&1
echo "Wine prefix ready in $(($(date +%s) - start)) s" >&2

ctest --test-dir build-win --output-on-failure -j "$(nproc)"

# The Linux and the Windows build, each on the same sample disc, from the
# same folder: the same files and the same message log, once for the whole
# feature and once with the playlist's labels.
echo "Comparing tarnwick-cli.exe with the Linux build" >&2
repo=$(pwd)
build/tools/tarnwick-sample "$work/sample" >/dev/null
"$wine" build-win/tools/tarnwick-sample.exe "$work/windows-sample" >/dev/null
for file in HVDVD_TS/FEATURE_1.EVO HVDVD_TS/FEATURE_2.EVO ADV_OBJ/VPLST000.XPL; do
    cmp "$work/sample/$file" "$work/windows-sample/$file"
done
compare() {
    local name=$1
    shift
    mkdir "$work/$name-linux" "$work/$name-windows"
    (cd "$work/$name-linux" &&
        "$repo/build/cli/tarnwick-cli" demux "${@//\\//}" >../$name-linux.log 2>/dev/null)
    (cd "$work/$name-windows" &&
        "$wine" "$repo/build-win/cli/tarnwick-cli.exe" demux "$@" >../$name-windows.log 2>/dev/null)
    cmp "$work/$name-linux.log" "$work/$name-windows.log"
    diff -r "$work/$name-linux" "$work/$name-windows"
    local count
    count=$(find "$work/$name-windows" -type f | wc -l)
    [ "$count" -gt 0 ] || { echo "test-windows: the $name demux wrote nothing" >&2; exit 1; }
    echo "$name: tarnwick-cli.exe wrote the same $count files and log as the Linux build."
}
compare feature '..\sample\HVDVD_TS\FEATURE_1.EVO'
compare labelled '..\sample\HVDVD_TS\FEATURE_1.EVO' --playlist '..\sample\ADV_OBJ\VPLST000.XPL' \
    --no-continue
