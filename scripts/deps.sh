#!/usr/bin/env bash
# Installs what building and testing Ombi needs, with apt-get, when something is missing.
# With --windows also what the Windows build (scripts/build-windows) and its tests under
# Wine need: MinGW-w64 for i686, and Wine with its 32-bit part (the i386 architecture is
# added when it is missing).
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
    # the icon in the host's notification area over the session bus; a bus of their own
    # for its tests (dbus-daemon, dbus-run-session)
    libdbus-1-dev dbus-daemon dbus-bin
    # a real notification area for its test: Xfce's panel with its status tray plugin
    xfce4-panel
    # the fuzz targets (scripts/fuzz): clang with libFuzzer and its sanitizers
    clang libclang-rt-14-dev)
windows_packages=(g++-mingw-w64-i686 mingw-w64-tools
    # Ombi.exe under Wine in a virtual X server, found and driven with xdotool, its
    # screen taken with xwd
    wine wine32:i386 xvfb xauth xdotool x11-apps)

windows=0
for arg in "$@"; do
    case $arg in
    --windows) windows=1 ;;
    *)
        echo "usage: $0 [--windows]" >&2
        exit 2
        ;;
    esac
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
updated=0
if [ $windows -eq 1 ]; then
    packages+=("${windows_packages[@]}")
    if [ "$(dpkg --print-architecture)" != i386 ] &&
        ! dpkg --print-foreign-architectures | grep -qx i386; then
        echo "adding the i386 architecture (for wine32)"
        $SUDO dpkg --add-architecture i386
        $SUDO apt-get update -qq
        updated=1
    fi
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    [ $updated -eq 1 ] || $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
