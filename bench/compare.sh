#!/usr/bin/env bash
# An earlier tarnwick-cli against this one, side by side in one hyperfine call
# so that a busy machine slows both alike: read --full, demux (every stream)
# and rebuild on the sample disc's FEATURE_1.EVO (over 1 GiB), each before and
# after, with a copy of the same bytes through user space (dd bs=4M) beside
# them. Every run starts from an empty, synced output folder, the EVO in the
# page cache.
#   bench/compare.sh BEFORE [DATA_DIR]    (default: bench-data/)
# BEFORE is a commit, built here into DATA_DIR/before-COMMIT, or the path of an
# already built tarnwick-cli. Prints the medians, after / before, and each
# after-figure as a multiple of the dd copy.
#   BENCH_RUNS=15 bench/compare.sh a4c2fce (more runs than the default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
    echo "usage: bench/compare.sh BEFORE [DATA_DIR]" >&2
    exit 2
fi
before=$1
source bench/setup.sh
data=$(bench_data_folder "${2:-bench-data}")

evo="$data/disc/HVDVD_TS/FEATURE_1.EVO"
if [ ! -f "$evo" ]; then
    echo "Writing the sample disc..." >&2
    "$root/build-release/tools/tarnwick-sample" "$data/disc" --seconds 2600 >/dev/null
fi

# The earlier program, from the commit's files alone (no second worktree).
if [ ! -x "$before" ]; then
    commit=$(git rev-parse --short "$before^{commit}")
    tree="$data/before-$commit"
    if [ ! -x "$tree/build-release/cli/tarnwick-cli" ]; then
        echo "Building tarnwick-cli of $commit..." >&2
        mkdir -p "$tree"
        git archive "$commit" | tar -x -C "$tree"
        cmake -S "$tree" -B "$tree/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DTARNWICK_BUILD_TESTS=OFF -DTARNWICK_BUILD_GUI=OFF >/dev/null
        cmake --build "$tree/build-release" --target tarnwick-cli >/dev/null
    fi
    before="$tree/build-release/cli/tarnwick-cli"
fi

out="$data/compare-out"
results="$data/results"
mkdir -p "$out" "$results"

echo "== EVO $(($(stat -c %s "$evo") / 1048576)) MiB: $before against $cli" >&2
hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$results/compare.json" \
    --prepare "rm -f '$out'/*; sync" \
    -n read-before "'$before' read '$evo' --full --no-continue > /dev/null" \
    -n read-after "'$cli' read '$evo' --full --no-continue > /dev/null" \
    -n demux-before "'$before' demux '$evo' --no-continue -o '$out' > /dev/null" \
    -n demux-after "'$cli' demux '$evo' --no-continue -o '$out' > /dev/null" \
    -n rebuild-before "'$before' rebuild '$evo' --no-continue -o '$out' > /dev/null" \
    -n rebuild-after "'$cli' rebuild '$evo' --no-continue -o '$out' > /dev/null" \
    -n dd "dd if='$evo' of='$out/copy.evo' bs=4M status=none" >&2
rm -f "$out"/*

python3 - "$results/compare.json" <<'PY'
import json, sys
with open(sys.argv[1]) as f:
    m = {r["command"]: r["median"] for r in json.load(f)["results"]}
print(f"medians: dd bs=4M {m['dd']:.3f} s")
for name in ("read", "demux", "rebuild"):
    b, a = m[f"{name}-before"], m[f"{name}-after"]
    print(f"  {name:<8} before {b:.3f} s, after {a:.3f} s, after / before {a / b:.2f}, "
          f"after / dd {a / m['dd']:.2f}")
PY
