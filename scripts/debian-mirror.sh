#!/usr/bin/env bash
# Prints the Debian mirror that this machine's apt uses (one-line or deb822
# lists), or Debian's own when none is named.
set -euo pipefail

for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    found=$(grep -Ev '^[[:space:]]*#' "$list" | grep -Eo 'https?://[^ ]+/debian/?( |$)' |
        head -n 1 | tr -d ' ' || true)
    if [ -n "$found" ]; then
        echo "${found%/}"
        exit 0
    fi
done
echo http://deb.debian.org/debian
