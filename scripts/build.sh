#!/usr/bin/env bash
# Configures and builds Ombi into a build folder (default build/); extra arguments go to cmake.
# OMBI_BUILD_TARGETS (names separated by blanks) builds only those targets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${OMBI_BUILD_DIR:-$root/build}
mkdir -p "$dir"
if ! cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="${OMBI_BUILD_TYPE:-RelWithDebInfo}" "$@" \
    >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log"
    exit 1
fi
targets=()
for t in ${OMBI_BUILD_TARGETS:-}; do
    targets+=(--target "$t")
done
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
