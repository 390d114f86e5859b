#!/usr/bin/env bash
# Fails when one of the given test executables needs Qt Widgets: pure logic never does.
set -euo pipefail
status=0
for executable in "$@"; do
    if [ ! -x "$executable" ]; then
        echo "missing test executable: $executable" >&2
        status=1
        continue
    fi
    if readelf -d "$executable" | grep -q 'NEEDED.*libQt6Widgets'; then
        echo "$executable links Qt Widgets" >&2
        status=1
    else
        echo "$executable: no Qt Widgets"
    fi
done
exit $status
