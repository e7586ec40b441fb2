#!/usr/bin/env bash
# app/, ui/ and disk/ are the product: they include only the Windows-shaped headers of
# platform/win32 and platform/mfc, never the simulated machine or a front end.
set -u
root=${1:-.}
bad=$(grep -rnE '#include\s*[<"]platform/(machine|display)/' "$root/app" "$root/ui" "$root/disk" 2>/dev/null)
if [ -n "$bad" ]; then
    echo "product code includes platform internals:"
    echo "$bad"
    exit 1
fi
echo "layer rules hold"
