#!/usr/bin/env bash
# Runs the README's two commands as a new user would: in a minimal Debian 12
# root (debootstrap --variant=minbase: nothing installed, no locale set), on a
# clean clone of the committed HEAD, as root with only PATH and HOME set.
#   scripts/fresh-check.sh [COMMAND ...]
# Runs scripts/run.sh, then scripts/test.sh, then each COMMAND given (e.g.
# scripts/test-windows.sh), every one from the clone's folder, and prints its
# exit status and time. Exits non-zero when any of them fails.
#
# The minimal root is made once and kept as a tarball in the cache folder
# (TARNWICK_CACHE, default ~/.cache/tarnwick); later runs unpack it. Each run
# works in a folder of its own under TMPDIR (default /var/tmp), inside private
# mount and process namespaces: its mounts and processes end with it, and the
# folder is removed on every way out, Ctrl-C included.
set -euo pipefail

run_inside() {
    local root=$1
    shift
    # The namespaces are private: nothing mounted here reaches the machine.
    mount -t proc proc "$root/proc"
    mount --bind /sys "$root/sys"
    mount -o remount,bind,ro "$root/sys"
    mount -t tmpfs -o mode=755 tmpfs "$root/dev"
    local node
    for node in null zero full random urandom tty; do
        touch "$root/dev/$node"
        mount --bind "/dev/$node" "$root/dev/$node"
    done
    mkdir "$root/dev/pts" "$root/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    ln -s pts/ptmx "$root/dev/ptmx"
    ln -s /proc/self/fd "$root/dev/fd"
    ln -s /proc/self/fd/0 "$root/dev/stdin"
    ln -s /proc/self/fd/1 "$root/dev/stdout"
    ln -s /proc/self/fd/2 "$root/dev/stderr"

    local failed=0 command start seconds status
    local summary=()
    for command in "$@"; do
        echo "fresh-check: running $command" >&2
        start=$(date +%s)
        status=0
        chroot "$root" /usr/bin/env -i \
            PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
            /bin/bash -c "cd /root/tarnwick && $command" </dev/null || status=$?
        seconds=$(($(date +%s) - start))
        summary+=("$(printf '%-26s exit %3d  %2d min %02d s' "$command" "$status" \
            $((seconds / 60)) $((seconds % 60)))")
        [ "$status" -eq 0 ] || failed=1
    done
    echo "fresh-check: in a fresh Debian 12 root:"
    printf '  %s\n' "${summary[@]}"
    return "$failed"
}

if [ "${1:-}" = "--inside" ]; then
    shift
    run_inside "$@"
    exit
fi

project=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
    exec sudo "$project/scripts/fresh-check.sh" "$@"
fi
"$project/scripts/install-deps.sh" fresh
commands=(scripts/run.sh scripts/test.sh "$@")

cache=${TARNWICK_CACHE:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/tarnwick}
base=$cache/debian12-minbase.tar.gz
work=""
inner=""

# Whether a process still runs in the root at $1.
processes_in() {
    local link
    for link in /proc/[0-9]*/root; do
        [ "$(readlink "$link" 2>/dev/null)" = "$1" ] && return 0
    done
    return 1
}

cleanup() {
    local status=$?
    trap - EXIT INT TERM HUP
    if [ -n "$inner" ] && kill -0 "$inner" 2>/dev/null; then
        # unshare waits out the signals that its child should handle; killed,
        # it takes its namespaces' first process with it (--kill-child), and
        # every process and mount of theirs goes with that one.
        kill -KILL "$inner" 2>/dev/null || true
        wait "$inner" 2>/dev/null || true
    fi
    if [ -n "$work" ]; then
        local tries=0
        while [ $tries -lt 50 ] && processes_in "$work/root"; do
            sleep 0.2
            tries=$((tries + 1))
        done
        # Stays on the folder's own file system, should a mount be left.
        rm -rf --one-file-system "$work"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

work=$(mktemp -d "${TMPDIR:-/var/tmp}/tarnwick-fresh.XXXXXX")

if [ ! -f "$base" ]; then
    mirror=$("$project/scripts/debian-mirror.sh")
    echo "fresh-check: making a minimal Debian 12 root from $mirror (once; kept in $base)" >&2
    debootstrap --variant=minbase bookworm "$work/base" "$mirror" >"$work/debootstrap.log" 2>&1 ||
        { tail -n 20 "$work/debootstrap.log" >&2; exit 1; }
    mkdir -p "$cache"
    tar -C "$work/base" --numeric-owner -czf "$work/base.tar.gz" .
    mv "$work/base.tar.gz" "$base"
    rm -rf --one-file-system "$work/base"
fi

root=$work/root
mkdir "$root"
tar -C "$root" --numeric-owner -xzf "$base"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

# The committed HEAD and nothing else: no build folders, no uncommitted change.
head=$(git -C "$project" rev-parse HEAD)
git init -q "$root/root/tarnwick"
git -C "$root/root/tarnwick" fetch -q "$project" "$head"
git -C "$root/root/tarnwick" checkout -q --detach FETCH_HEAD
echo "fresh-check: $(git -C "$project" log -1 --format='%h %s' "$head")" >&2

unshare --mount --propagation private --pid --fork --kill-child \
    "$project/scripts/fresh-check.sh" --inside "$root" "${commands[@]}" &
inner=$!
status=0
wait "$inner" || status=$?
inner=""
exit "$status"
