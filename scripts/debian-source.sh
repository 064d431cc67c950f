#!/usr/bin/env bash
# Fetches and unpacks the Debian source package of a library that a cross
# build compiles itself, and prints the folder of its sources.
#   scripts/debian-source.sh PACKAGE
# Uses apt with lists of its own (the machine's sources as deb-src), so the
# machine's apt configuration stays as it is; the download is checked against
# Debian's signed index like any other. Kept in a cache folder
# (TARNWICK_CACHE, default ~/.cache/tarnwick) for later builds.
set -euo pipefail

package=$1
cache=${TARNWICK_CACHE:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/tarnwick}/debian-source
unpacked=$cache/$package
if [ -f "$unpacked/.complete" ]; then
    echo "$unpacked/source"
    exit 0
fi

# The machine's Debian mirror and release, as deb-src.
. /etc/os-release
mirror=$("$(dirname "$0")/debian-mirror.sh")

apt_dir=$cache/apt
rm -rf "$apt_dir" "$unpacked"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$unpacked"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $VERSION_CODENAME main" \
    >"$apt_dir/sources.list"
apt_options=(-q -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=$(id -un)")
echo "Fetching the Debian source of $package" >&2
apt-get "${apt_options[@]}" update >&2
(cd "$unpacked" && apt-get "${apt_options[@]}" source "$package" >&2)
rm -rf "$apt_dir"
source_dir=$(find "$unpacked" -mindepth 1 -maxdepth 1 -type d | head -n 1)
[ -n "$source_dir" ] || { echo "debian-source: no source of $package unpacked" >&2; exit 1; }
# One name for every version, so that build folders need not change.
mv "$source_dir" "$unpacked/source"
touch "$unpacked/.complete"
echo "$unpacked/source"
