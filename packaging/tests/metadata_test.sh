#!/bin/sh
# Validates the desktop entry and the AppStream file with the desktop's own tools, those of
# them that are installed. Exit status 77 (a skipped test) when neither is.
set -eu
desktop="$1"
metainfo="$2"
checked=0
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$desktop"
    checked=1
else
    echo "metadata: desktop-file-validate not installed (desktop-file-utils); skipped"
fi
if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --no-net "$metainfo"
    checked=1
else
    echo "metadata: appstreamcli not installed (appstream); skipped"
fi
[ "$checked" -eq 1 ] || exit 77
