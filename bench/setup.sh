# Sourced by the benchmarks, from the project's root: installs what they need
# and makes an optimised build of the command-line tool and the sample writer.
# Sets root, cli and runs (BENCH_RUNS, default 5).
scripts/install-deps.sh bench
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BUILD_TESTS=OFF \
    -DTARNWICK_BUILD_GUI=OFF >/dev/null
cmake --build build-release >/dev/null

root=$(pwd)
cli="$root/build-release/cli/tarnwick-cli"
runs=${BENCH_RUNS:-5}

# bench_data_folder DIR: makes DIR and prints it as an absolute path.
bench_data_folder() {
    mkdir -p "$1"
    (cd "$1" && pwd)
}
