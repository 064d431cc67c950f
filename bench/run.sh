#!/usr/bin/env bash
# Whole-process benchmarks on files of more than 1 GiB, against the physical
# limit (cat, cp) and a peer (ffmpeg's stream copy), plus peak memory. The
# rebuild writes a copy of the EVO, so cp is its yardstick. cp copies inside
# the kernel (copy_file_range); dd bs=1M, which reads into memory and writes
# from it as demux and rebuild must, is shown beside it.
#   bench/run.sh [DATA_DIR]    (default: bench-data/, about 8 GB of disk)
# Prints the median times and the ratios with their targets (medians, as a
# busy machine stretches some runs far beyond the rest).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/setup.sh
data=$(bench_data_folder "${1:-bench-data}")

# The inputs: a sample feature whose first file is over 1 GiB, and an MPEG-2 +
# AC-3 program stream written by ffmpeg (30 s encoded once, then looped). The
# video is constant-rate: with a mere target the encoder undershoots on the
# test pattern and the file ends below 1 GiB.
evo="$data/disc/HVDVD_TS/FEATURE_1.EVO"
if [ ! -f "$evo" ]; then
    echo "Writing the sample disc..." >&2
    "$root/build-release/tools/tarnwick-sample" "$data/disc" --seconds 2600 >/dev/null
fi
mpg="$data/mpeg2-ac3.mpg"
if [ ! -f "$mpg" ]; then
    echo "Encoding the MPEG-2 + AC-3 program stream..." >&2
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30000/1001:duration=30" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=30" -ac 2 \
        -c:v mpeg2video -b:v 40M -minrate 40M -maxrate 40M -bufsize 9M -g 15 -c:a ac3 -b:a 448k \
        -f vob "$data/short.mpg"
    ffmpeg -v error -y -stream_loop 9 -i "$data/short.mpg" -c copy -f vob "$mpg"
    rm -f "$data/short.mpg"
fi

size_of() { stat -c %s "$1"; }
for f in "$evo" "$mpg"; do
    if [ "$(size_of "$f")" -lt 1073741824 ]; then
        echo "bench: $f is smaller than 1 GiB" >&2
        exit 1
    fi
done

out="$data/out"
results="$data/results"
mkdir -p "$out" "$results"

# Every run starts from an empty output folder with the earlier runs' data
# on disk, so that no run pays for another's writeback.
measure() {  # name, then the commands to compare
    local name=$1
    shift
    hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$results/$name.json" \
        --prepare "rm -f '$out'/*; sync" "$@" >&2
}

echo "== EVO $(($(size_of "$evo") / 1048576)) MiB" >&2
measure evo \
    -n cat "cat '$evo' > /dev/null" \
    -n cp "cp '$evo' '$out/copy.evo'" \
    -n dd "dd if='$evo' of='$out/copy.evo' bs=1M status=none" \
    -n read-full "'$cli' read '$evo' --full --no-continue > /dev/null" \
    -n demux "'$cli' demux '$evo' --no-continue -o '$out' > /dev/null" \
    -n demux-3 "'$cli' demux '$evo' --no-continue -o '$out' --streams v0,a00,a01 > /dev/null" \
    -n rebuild "'$cli' rebuild '$evo' --no-continue -o '$out' > /dev/null" \
    -n ffmpeg-3 "ffmpeg -v error -y -i '$evo' -map 0:v:0 -c copy -f vc1 '$out/ff.vc1' \
        -map 0:a:0 -c copy -f eac3 '$out/ff0.eac3' -map 0:a:1 -c copy -f eac3 '$out/ff1.eac3'"
rm -f "$out"/*

echo "== MPEG-2 + AC-3 $(($(size_of "$mpg") / 1048576)) MiB" >&2
measure mpg \
    -n cat "cat '$mpg' > /dev/null" \
    -n cp "cp '$mpg' '$out/copy.mpg'" \
    -n dd "dd if='$mpg' of='$out/copy.mpg' bs=1M status=none" \
    -n read-full "'$cli' read '$mpg' --full > /dev/null" \
    -n demux "'$cli' demux '$mpg' -o '$out' --streams v0,a00 > /dev/null" \
    -n ffmpeg "ffmpeg -v error -y -i '$mpg' -map 0:v:0 -c copy -f mpeg2video '$out/ff.m2v' \
        -map 0:a:0 -c copy -f ac3 '$out/ff.ac3'"
rm -f "$out"/*

peak_kib() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}
evo_peak=$(peak_kib "$cli" demux "$evo" --no-continue -o "$out")
rm -f "$out"/*
mpg_peak=$(peak_kib "$cli" demux "$mpg" -o "$out")
rm -f "$out"/*

python3 - "$results" "$evo_peak" "$mpg_peak" <<'PY'
import json, sys
results, evo_peak, mpg_peak = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def medians(name):
    with open(f"{results}/{name}.json") as f:
        return {r["command"]: r["median"] for r in json.load(f)["results"]}
def line(label, value, target, good):
    verdict = "ok" if good else "MISSED"
    print(f"  {label:<44} {value:>7.2f}   target {target:<8} {verdict}")
for name, title, demux_peer, peer in (("evo", "EVO", "demux-3", "ffmpeg-3"),
                                      ("mpg", "MPEG-2 + AC-3", "demux", "ffmpeg")):
    m = medians(name)
    print(f"{title}: " + ", ".join(f"{k} {v:.3f} s" for k, v in m.items()))
    line("demux / cp", m["demux"] / m["cp"], "<= 1.25", m["demux"] / m["cp"] <= 1.25)
    line("demux / dd bs=1M (a copy through user space)", m["demux"] / m["dd"], "-", True)
    line("read --full / cat", m["read-full"] / m["cat"], "<= 1.5", m["read-full"] / m["cat"] <= 1.5)
    speedup = m[peer] / m[demux_peer]
    line(f"ffmpeg stream copy / demux (same streams)", speedup, ">= 3", speedup >= 3)
m = medians("evo")
line("rebuild / cp, EVO", m["rebuild"] / m["cp"], "<= 1.25", m["rebuild"] / m["cp"] <= 1.25)
line("rebuild / dd bs=1M, EVO", m["rebuild"] / m["dd"], "-", True)
for label, kib in (("EVO", evo_peak), ("MPEG-2 + AC-3", mpg_peak)):
    line(f"peak resident memory of demux, {label} (MiB)", kib / 1024, "< 16", kib / 1024 < 16)
PY
