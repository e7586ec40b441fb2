#!/usr/bin/env bash
# Installs what building and testing Ombi needs, with apt-get, when something is missing.
# With --windows also what the Windows build (scripts/build-windows) and its tests under
# Wine need: MinGW-w64 for i686, and Wine with its 32-bit part (the i386 architecture is
# added when it is missing). With --qemu what the tests on a real Linux kernel in a virtual
# machine need (tests/qemu/; the kernel package itself is fetched by the test).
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
windows_packages=(g++-mingw-w64-i686 mingw-w64-tools
    # Ombi.exe under Wine in a virtual X server, found and driven with xdotool, its
    # screen taken with xwd
    wine wine32:i386 xvfb xauth xdotool x11-apps)
# The virtual machine without its recommendations (display back ends, firmware of other
# machines): QEMU for x86, a busybox that runs alone, the tools that make the units' FAT
# images, and depmod for the fetched kernel's module list.
qemu_packages=(qemu-system-x86 busybox-static dosfstools mtools kmod)

windows=0
qemu=0
for arg in "$@"; do
    case $arg in
    --windows) windows=1 ;;
    --qemu) qemu=1 ;;
    *)
        echo "usage: $0 [--windows] [--qemu]" >&2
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
    updated=1
fi
if [ $qemu -eq 1 ]; then
    missing=()
    for p in "${qemu_packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "installing: ${missing[*]}"
        [ $updated -eq 1 ] || $SUDO apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
            "${missing[@]}"
    fi
fi
