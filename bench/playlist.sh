#!/usr/bin/env bash
# The playlist reader on hostile and huge playlists: time (hyperfine) and peak
# resident memory (/usr/bin/time -v) of `tarnwick-cli xpl` on
#   quadratic  5 MB: one tag of 4 MiB followed by 400000 "</";
#   fits     100 MB: a playlist of many titles with long chapter names, whose
#                    tag list fits the reader's budget (scan, cut and tree);
#   dense    100 MB: the same titles with short names: more tags than the
#                    budget holds, so the reader stops with its error.
#   bench/playlist.sh [DATA_DIR]    (default: bench-data/, about 210 MB of disk)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/setup.sh
data=$(bench_data_folder "${1:-bench-data}/playlist")

# Writes the three playlists once.
python3 - "$data" <<'PY'
import os, sys
folder = sys.argv[1]

def write(name, produce):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        with open(path + ".part", "wb") as out:
            produce(out)
        os.replace(path + ".part", path)

write("quadratic.xpl", lambda out: out.write(b"<a " + b"x" * (4 << 20) + b"</" * 400000 + b">"))

def title(number, clip, name_length):
    words = ("harbour lights over the quiet water " * 20)[:name_length]
    lines = [f'    <Title id="T{number}" displayName="Title {number}" '
             f'titleDuration="01:00:00:00" titleNumber="{number}">',
             f'      <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/{clip}.MAP" '
             'titleTimeBegin="00:00:00:00" titleTimeEnd="01:00:00:00" dataSource="Disc">',
             '        <Video track="1" mediaAttr="1"/>']
    for stream, language in enumerate(("en", "fr", "de", "es"), 1):
        lines.append(f'        <Audio track="{stream}" streamNumber="{stream}" mediaAttr="1" '
                     f'description="{language}"/>')
        lines.append(f'        <Subtitle track="{stream}" streamNumber="{stream}" '
                     f'mediaAttr="1" description="{language}"/>')
    lines += ['      </PrimaryAudioVideoClip>', '      <ChapterList>']
    for chapter in range(30):
        lines.append(f'        <Chapter titleTimeBegin="00:{chapter * 2:02d}:00:00" '
                     f'displayName="Chapter {chapter + 1}: {words}"/>')
    lines += ['      </ChapterList>', '    </Title>']
    return ("\n".join(lines) + "\n").encode()

def playlist(name_length, size):
    def produce(out):
        out.write(b'<?xml version="1.0" encoding="UTF-8"?>\n'
                  b'<Playlist displayName="BENCH">\n'
                  b'  <MediaAttributeList>\n'
                  b'    <VideoAttributeItem index="1" codec="VC-1"/>\n'
                  b'    <AudioAttributeItem index="1" codec="DD+" channels="6"/>\n'
                  b'    <SubpictureAttributeItem index="1" codec="2bitRLE"/>\n'
                  b'  </MediaAttributeList>\n  <TitleSet>\n')
        written, number = 0, 1
        while written < size:
            block = title(number, f"EXTRA_{number}", name_length)
            out.write(block)
            written += len(block)
            number += 1
        out.write(title(number, "FEATURE_1", name_length) + b"  </TitleSet>\n</Playlist>\n")
    return produce

write("fits.xpl", playlist(400, 100 << 20))
write("dense.xpl", playlist(8, 100 << 20))
PY

results="$data/results"
mkdir -p "$results"
# The title of FEATURE_1 is the playlist's last: the whole file is scanned,
# then cut down to that title and shown as a tree.
xpl() { echo "'$cli' xpl '$data/$1.xpl' --evo FEATURE_1.EVO --tags --tree > /dev/null 2>&1 || true"; }

for name in quadratic fits dense; do
    echo "== $name.xpl $(($(stat -c %s "$data/$name.xpl") / 1048576)) MiB" >&2
    hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$results/$name.json" \
        -n "$name" "$(xpl "$name")" >&2
done

peak_kib() {
    /usr/bin/time -v "$cli" xpl "$data/$1.xpl" --evo FEATURE_1.EVO --tags --tree 2>&1 >/dev/null |
        awk -F': ' '/Maximum resident set size/ {print $2}'
}
outcome() {
    "$cli" xpl "$data/$1.xpl" --evo FEATURE_1.EVO --tags 2>&1 >/dev/null | grep -v '^[0-9]*/[0-9]* bytes$' |
        tail -n 1 || true
}

python3 - "$results" "$(peak_kib quadratic)" "$(peak_kib fits)" "$(peak_kib dense)" \
    "$(outcome dense)" <<'PY'
import json, sys
results, peaks, dense_error = sys.argv[1], sys.argv[2:5], sys.argv[5]
for name, kib in zip(("quadratic", "fits", "dense"), peaks):
    with open(f"{results}/{name}.json") as f:
        r = json.load(f)["results"][0]
    print(f"  {name + '.xpl':<15} {r['mean']:7.3f} s ± {r['stddev'] or 0:.3f}   "
          f"peak resident {int(kib) / 1024:6.1f} MiB")
print(f"  dense.xpl ends with: {dense_error or '(no error)'}")
PY
