#!/bin/sh
# Checks the Debian packages in a folder with lintian, when it is installed: any error or
# warning fails. Exit status 77 (a skipped test) without lintian.
set -eu
out="$1"
if ! command -v lintian >/dev/null 2>&1; then
    echo "lintian: not installed; the packages were not checked (apt-get install lintian)"
    exit 77
fi
set -- "$out"/*.deb
[ -e "$1" ] || { echo "lintian: no packages in $out" >&2; exit 1; }
lintian --fail-on error,warning --display-info "$@"
echo "lintian: $(for deb in "$@"; do basename "$deb"; done | tr '\n' ' ')passed"
