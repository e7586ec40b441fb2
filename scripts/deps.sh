#!/usr/bin/env bash
# Installs what building and testing Ombi needs, with apt-get, when something is missing.
set -euo pipefail

packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev pkg-config
    # the desktop window: SDL2 with its TrueType renderer, zlib for PNG screenshots, fonts
    # for the western and Chinese code pages (Liberation Sans for the dialogs' texts: its
    # widths are those the dialog layouts were made for), a virtual X server for its tests
    # and xdotool to drive them
    libsdl2-dev libsdl2-ttf-dev zlib1g-dev fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra
    fonts-wqy-microhei xvfb xauth xdotool
    # the host machine: udev's monitor of the host's disks
    libudev-dev
    # the fuzz targets (scripts/fuzz): clang with libFuzzer and its sanitizers
    clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
