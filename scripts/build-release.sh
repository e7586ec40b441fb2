#!/usr/bin/env bash
# Configures and builds the program alone (no tests, benchmarks or fuzz targets), optimised,
# into build-release/ (OMBI_RELEASE_DIR to change it), for installing under /usr; extra
# arguments name the targets to build (default: everything the package holds). Shared by
# scripts/run and scripts/package, so each reuses what the other built. Where dpkg-dev is
# installed (scripts/package installs it) the program gets Debian's hardening flags for
# this architecture, as Debian's own packages do (without their -g: the package is stripped).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flags=()
if command -v dpkg-buildflags >/dev/null; then
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
    flags=(-DCMAKE_CXX_FLAGS="${cxxflags//-g /}"
        -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)")
fi
OMBI_BUILD_DIR=${OMBI_RELEASE_DIR:-$root/build-release} OMBI_BUILD_TYPE=Release \
    OMBI_BUILD_TARGETS="$*" "$root/scripts/build.sh" \
    -DOMBI_BUILD_TESTS=OFF -DOMBI_BUILD_BENCH=OFF -DOMBI_FUZZ=OFF -DCMAKE_INSTALL_PREFIX=/usr \
    "${flags[@]}"
