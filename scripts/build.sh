#!/usr/bin/env bash
# Configures and builds Ombi into a build folder (default build/); extra arguments go to cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${OMBI_BUILD_DIR:-$root/build}
mkdir -p "$dir"
if ! cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="${OMBI_BUILD_TYPE:-RelWithDebInfo}" "$@" \
    >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log"
    exit 1
fi
cmake --build "$dir" -j"$(nproc)"
