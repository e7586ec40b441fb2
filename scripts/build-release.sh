#!/usr/bin/env bash
# Configures and builds the program alone (no tests, benchmarks or fuzz targets), optimised,
# into build-release/ (OMBI_RELEASE_DIR to change it), for installing under /usr; extra
# arguments name the targets to build (default: everything the package holds). Shared by
# scripts/run and scripts/package, so each reuses what the other built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
OMBI_BUILD_DIR=${OMBI_RELEASE_DIR:-$root/build-release} OMBI_BUILD_TYPE=Release \
    OMBI_BUILD_TARGETS="$*" "$root/scripts/build.sh" \
    -DOMBI_BUILD_TESTS=OFF -DOMBI_BUILD_BENCH=OFF -DOMBI_FUZZ=OFF -DCMAKE_INSTALL_PREFIX=/usr
