#!/usr/bin/env bash
# Installs the Debian packages that Tarnwick needs, only those that are missing.
#   scripts/install-deps.sh build|test|bench|screenshot|windows|fresh|tidy ...
# Runs apt-get as root, or through sudo for other users.
set -euo pipefail

build_packages=(g++ cmake ninja-build qt6-base-dev libxcb1-dev libjpeg62-turbo-dev libpugixml-dev
    nlohmann-json3-dev libcli11-dev fonts-dejavu-core fonts-dejavu-extra)
# The window's test on a real X server: Xvfb, a window manager, keyboard and clipboard.
x11_packages=(xvfb xauth openbox xdotool xclip x11-utils)
test_packages=(libgtest-dev libgmock-dev libvalijson-dev ffmpeg mkvtoolnix mediaconch
    "${x11_packages[@]}")
bench_packages=(hyperfine time ffmpeg mkvtoolnix python3)
screenshot_packages=(xvfb xauth openbox x11-utils)
# The cross build for Windows and wine to run its tests; dpkg-dev unpacks the
# Debian sources of what it compiles itself (scripts/debian-source.sh).
windows_packages=(g++-mingw-w64-x86-64-posix googletest wine64 dpkg-dev libvalijson-dev)
# The check of the README's commands on a new machine (scripts/fresh-check.sh):
# a minimal Debian root made with debootstrap, the project cloned into it.
fresh_packages=(debootstrap git ca-certificates)
# The check of the names' spelling (scripts/tidy.sh).
tidy_packages=(clang-tidy)

wanted=()
for group in "$@"; do
    case "$group" in
        build) wanted+=("${build_packages[@]}") ;;
        test) wanted+=("${build_packages[@]}" "${test_packages[@]}") ;;
        bench) wanted+=("${build_packages[@]}" "${bench_packages[@]}") ;;
        screenshot) wanted+=("${build_packages[@]}" "${screenshot_packages[@]}") ;;
        windows) wanted+=("${build_packages[@]}" "${windows_packages[@]}") ;;
        fresh) wanted+=("${fresh_packages[@]}") ;;
        tidy) wanted+=("${tidy_packages[@]}") ;;
        *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
    esac
done

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi
echo "Installing: ${missing[*]}" >&2
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}" >&2
