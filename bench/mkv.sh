#!/usr/bin/env bash
# From an EVO to one MKV, every way at hand, on an encoded sample whose
# FEATURE_1.EVO is over 1 GiB (H.264, two E-AC-3, DTS, LPCM, TrueHD, three
# subpicture streams), side by side in one hyperfine call:
#   tarnwick-mkv    `tarnwick-cli mkv SRC -o OUT.mkv`, the one-pass writer (the
#                   row is left out when the build has no mkv command);
#   tarnwick        tarnwick-cli's files for a muxer with their mkvmerge job,
#                   then mkvmerge on the job (two commands);
#   tarnwick-demux  the first of those two commands alone;
#   mkvmerge        mkvmerge straight on the EVO;
#   ffmpeg          ffmpeg's stream copy of the EVO into Matroska, without the
#                   streams that Matroska does not take (LPCM as pcm_dvd);
#   dd              a copy of the same bytes through user space (bs=4M): the
#                   floor for any program that reads the EVO and writes as much.
# Every run starts from an empty, synced output folder, the EVO in the page
# cache. Then the peak resident memory of each (/usr/bin/time -v), and the
# tracks that each MKV keeps.
#   bench/mkv.sh [DATA_DIR]    (default: bench-data/, about 6 GB of disk)
#   BENCH_RUNS=10 bench/mkv.sh (more runs than the default 5)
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

# One file only, as the peers read it: --no-continue wherever the command
# knows it.
demux="'$cli' demux '$evo' --no-continue --ext codec --mkvmerge -o '$out' > /dev/null"
straight="mkvmerge -q -o '$out/straight.mkv' '$evo'"
copy="dd if='$evo' of='$out/copy.evo' bs=4M status=none"

# Matroska takes no pcm_dvd: ffmpeg refuses the whole EVO with it, so each
# such audio stream is left out of the map.
ffmpeg_drop=""
audio=0
while read -r codec; do
    if [ "$codec" = pcm_dvd ]; then
        ffmpeg_drop+=" -map -0:a:$audio"
    fi
    audio=$((audio + 1))
done < <(ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 "$evo")
ffmpeg_copy="ffmpeg -v error -y -fflags +genpts -i '$evo' -map 0$ffmpeg_drop -c copy '$out/ffmpeg.mkv'"

# The one-pass command, when this build has it.
one_pass=""
if "$cli" mkv --help >/dev/null 2>&1; then
    one_pass="'$cli' mkv '$evo' -o '$out/one-pass.mkv'"
    if "$cli" mkv --help 2>/dev/null | grep -q -- --no-continue; then
        one_pass+=" --no-continue"
    fi
    one_pass+=" > /dev/null"
else
    echo "bench: this tarnwick-cli has no mkv command; its row is left out" >&2
fi

# name, command pairs in the order of the table.
rows=()
if [ -n "$one_pass" ]; then
    rows+=(tarnwick-mkv "$one_pass")
fi
rows+=(tarnwick "$demux && mkvmerge -q @'$job'"
    tarnwick-demux "$demux"
    mkvmerge "$straight"
    ffmpeg "$ffmpeg_copy"
    dd "$copy")

named=()
for ((i = 0; i < ${#rows[@]}; i += 2)); do
    named+=(-n "${rows[i]}" "${rows[i + 1]}")
done
echo "== EVO $(($(stat -c %s "$evo") / 1048576)) MiB" >&2
hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$results/mkv.json" \
    --prepare "rm -rf '$out'/*; sync" "${named[@]}" >&2

# Peak memory of each row, one run each; the two-command row is measured as
# its two programs, one after the other. The MKVs of these runs are the ones
# identified below.
peak_kib() {
    /usr/bin/time -v sh -c "$1" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}
rm -rf "${out:?}"/*
peaks=()
for ((i = 0; i < ${#rows[@]}; i += 2)); do
    case "${rows[i]}" in
        tarnwick)
            peaks+=("tarnwick-demux=$(peak_kib "$demux")")
            peaks+=("mkvmerge-on-the-job=$(peak_kib "mkvmerge -q @'$job'")")
            ;;
        tarnwick-demux) ;;  # measured with its row above
        *) peaks+=("${rows[i]}=$(peak_kib "${rows[i + 1]}")") ;;
    esac
done
mkvs=(FEATURE_1 straight ffmpeg)
if [ -n "$one_pass" ]; then
    mkvs=(one-pass "${mkvs[@]}")
fi
for mkv in "${mkvs[@]}"; do
    mkvmerge -J "$out/$mkv.mkv" >"$results/$mkv.identify.json"
done

python3 - "$results" "${#mkvs[@]}" "${mkvs[@]}" "${peaks[@]}" <<'PY'
import json, sys
results, count = sys.argv[1], int(sys.argv[2])
mkvs, peaks = sys.argv[3:3 + count], [p.split("=") for p in sys.argv[3 + count:]]
with open(f"{results}/mkv.json") as f:
    m = {r["command"]: r["median"] for r in json.load(f)["results"]}
print("EVO to MKV: " + ", ".join(f"{k} {v:.3f} s" for k, v in m.items()))
print(f"  tarnwick: demux {m['tarnwick-demux']:.3f} s + mkvmerge on the job "
      f"{m['tarnwick'] - m['tarnwick-demux']:.3f} s")
for name in ("tarnwick-mkv", "tarnwick", "mkvmerge", "ffmpeg"):
    if name in m:
        print(f"  {name} / dd copy {m[name] / m['dd']:.2f}, "
              f"/ mkvmerge straight {m[name] / m['mkvmerge']:.2f}, "
              f"/ ffmpeg {m[name] / m['ffmpeg']:.2f}")
print("  peak resident memory (MiB): " +
      ", ".join(f"{name} {int(kib) / 1024:.1f}" for name, kib in peaks))
for name in mkvs:
    with open(f"{results}/{name}.identify.json") as f:
        identify = json.load(f)
    tracks = [f"{t['codec']} {t['properties'].get('language', '')}" for t in identify["tracks"]]
    chapters = sum(c["num_entries"] for c in identify.get("chapters", []))
    title = identify["container"]["properties"].get("title", "")
    print(f"  {name}.mkv: {len(tracks)} tracks ({', '.join(tracks)}); "
          f"{chapters} chapters; title '{title}'")
PY
