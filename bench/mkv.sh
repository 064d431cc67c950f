#!/usr/bin/env bash
# From an EVO to one MKV, three ways, on an encoded sample whose FEATURE_1.EVO
# is over 1 GiB (H.264, two E-AC-3, DTS, LPCM, TrueHD, three subpicture
# streams): tarnwick-cli's files for a muxer with their mkvmerge job, then
# mkvmerge on the job; mkvmerge straight on the EVO; ffmpeg's stream copy of
# the EVO into Matroska. Times with hyperfine (every run from an empty, synced
# output folder, the EVO in the page cache), peak resident memory with
# /usr/bin/time -v, and the tracks that each MKV keeps.
#   bench/mkv.sh [DATA_DIR]    (default: bench-data/, about 6 GB of disk)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/setup.sh
data=$(bench_data_folder "${1:-bench-data}")

# The feature lasts 760 s, so that its first file holds a little over 1 GiB;
# ffmpeg encodes ten seconds of each stream, which the sample repeats.
evo="$data/encoded/HVDVD_TS/FEATURE_1.EVO"
if [ ! -f "$evo" ]; then
    echo "Writing the encoded sample disc..." >&2
    "$root/build-release/tools/tarnwick-sample" "$data/encoded" --seconds 760 --encoded >/dev/null
fi
if [ "$(stat -c %s "$evo")" -lt 1073741824 ]; then
    echo "bench: $evo is smaller than 1 GiB" >&2
    exit 1
fi

out="$data/mkv-out"
results="$data/results"
mkdir -p "$out" "$results"
job="$out/FEATURE_1.mkvmerge.json"
# One file only (--no-continue), as the peers read it. Matroska takes no
# pcm_dvd, so ffmpeg's plain `-map 0 -c copy` refuses the EVO; its LPCM
# stream (the fourth audio stream) is turned into little-endian PCM.
demux="'$cli' demux '$evo' --no-continue --ext codec --mkvmerge -o '$out' > /dev/null"
straight="mkvmerge -q -o '$out/straight.mkv' '$evo'"
ffmpeg_copy="ffmpeg -v error -y -i '$evo' -map 0 -c copy -c:a:3 pcm_s16le '$out/ffmpeg.mkv'"

echo "== EVO $(($(stat -c %s "$evo") / 1048576)) MiB" >&2
hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$results/mkv.json" \
    --prepare "rm -rf '$out'/*; sync" \
    -n tarnwick "$demux && mkvmerge -q @'$job'" \
    -n tarnwick-demux "$demux" \
    -n mkvmerge "$straight" \
    -n ffmpeg "$ffmpeg_copy" >&2

# Peak memory of each program, and the MKVs to look at.
peak_kib() {
    /usr/bin/time -v sh -c "$1" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}
rm -rf "${out:?}"/*
demux_peak=$(peak_kib "$demux")
job_peak=$(peak_kib "mkvmerge -q @'$job'")
straight_peak=$(peak_kib "$straight")
ffmpeg_peak=$(peak_kib "$ffmpeg_copy")
for mkv in FEATURE_1 straight ffmpeg; do
    mkvmerge -J "$out/$mkv.mkv" >"$results/$mkv.identify.json"
done

python3 - "$results" "$demux_peak" "$job_peak" "$straight_peak" "$ffmpeg_peak" <<'PY'
import json, sys
results = sys.argv[1]
peaks = [int(k) / 1024 for k in sys.argv[2:]]
with open(f"{results}/mkv.json") as f:
    m = {r["command"]: r["mean"] for r in json.load(f)["results"]}
print("EVO to MKV: " + ", ".join(f"{k} {v:.3f} s" for k, v in m.items()))
print(f"  tarnwick: demux {m['tarnwick-demux']:.3f} s + mkvmerge on the job "
      f"{m['tarnwick'] - m['tarnwick-demux']:.3f} s")
print(f"  tarnwick / mkvmerge straight {m['tarnwick'] / m['mkvmerge']:.2f}, "
      f"tarnwick / ffmpeg {m['tarnwick'] / m['ffmpeg']:.2f}")
print(f"  peak resident memory (MiB): demux {peaks[0]:.1f}, mkvmerge on the job {peaks[1]:.1f}, "
      f"mkvmerge straight {peaks[2]:.1f}, ffmpeg {peaks[3]:.1f}")
for name in ("FEATURE_1", "straight", "ffmpeg"):
    with open(f"{results}/{name}.identify.json") as f:
        identify = json.load(f)
    tracks = [f"{t['codec']} {t['properties'].get('language', '')}" for t in identify["tracks"]]
    chapters = sum(c["num_entries"] for c in identify.get("chapters", []))
    title = identify["container"]["properties"].get("title", "")
    print(f"  {name}.mkv: {len(tracks)} tracks ({', '.join(tracks)}); "
          f"{chapters} chapters; title '{title}'")
PY
