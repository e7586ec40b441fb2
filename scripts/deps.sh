#!/usr/bin/env bash
# Installs what Ombi needs, with apt-get, when something is missing. Without options, what
# building and running the program needs (scripts/run). Options add to it:
#   --package  making the Debian package (scripts/package): dpkg-shlibdeps and file
#   --windows  cross-building Ombi.exe (scripts/build-windows): MinGW-w64 for i686
#   --tests    building and running the tests (scripts/test): GoogleTest, Google Benchmark,
#              the virtual X server, the fuzzers' clang, the package's checks; with
#              --windows also Wine with its 32-bit part (the i386 architecture is added when
#              it is missing) for the tests of Ombi.exe
#   --qemu     the tests on a real Linux kernel in a virtual machine (tests/qemu/; the
#              kernel package itself is fetched by the test)
set -euo pipefail

packages=(cmake g++ make pkg-config
    # the desktop window: SDL2 with its TrueType renderer, zlib for PNG screenshots, fonts
    # for the western and Chinese code pages (Liberation Sans for the dialogs' texts: its
    # widths are those the dialog layouts were made for)
    libsdl2-dev libsdl2-ttf-dev zlib1g-dev fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra
    fonts-wqy-microhei
    # the host machine: udev's monitor of the host's disks
    libudev-dev
    # the icon in the host's notification area over the session bus, or docked in an X
    # system tray (Xlib and its shape extension)
    libdbus-1-dev libx11-dev libxext-dev)
package_packages=(dpkg-dev file)
windows_packages=(g++-mingw-w64-i686 mingw-w64-tools)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev
    # a virtual X server for the desktop's tests and xdotool to drive them
    xvfb xauth xdotool
    # a bus of their own for the notification-area icon's tests (dbus-daemon,
    # dbus-run-session), and a real notification area: Xfce's panel with its status tray
    xfce4-panel dbus-daemon dbus-bin
    # an X system tray that speaks only XEmbed, for the icon's fallback without a watcher,
    # and xwininfo to find the icon's window inside it
    trayer x11-utils
    # the fuzz targets (scripts/fuzz): clang with libFuzzer and its sanitizers
    clang libclang-rt-14-dev
    # the package's test: lintian, the desktop entries' validator, man and its formatter,
    # the shells whose completions it tries
    lintian desktop-file-utils man-db groff-base bash-completion zsh
    # a real JSON parser for the tests of --json
    python3)
windows_test_packages=(
    # Ombi.exe under Wine in a virtual X server, found and driven with xdotool, its
    # screen taken with xwd
    wine wine32:i386 xvfb xauth xdotool x11-apps)
# The virtual machine without its recommendations (display back ends, firmware of other
# machines): QEMU for x86, a busybox that runs alone, the tools that make the units' FAT
# images, and depmod for the fetched kernel's module list.
qemu_packages=(qemu-system-x86 busybox-static dosfstools mtools kmod)

package=0
windows=0
tests=0
qemu=0
for arg in "$@"; do
    case $arg in
    --package) package=1 ;;
    --windows) windows=1 ;;
    --tests) tests=1 ;;
    --qemu) qemu=1 ;;
    *)
        echo "usage: $0 [--package] [--windows] [--tests] [--qemu]" >&2
        exit 2
        ;;
    esac
done
# The tests build and check the package too.
[ $tests -eq 0 ] || package=1
[ $package -eq 0 ] || packages+=("${package_packages[@]}")
[ $windows -eq 0 ] || packages+=("${windows_packages[@]}")
[ $tests -eq 0 ] || packages+=("${test_packages[@]}")

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
updated=0
if [ $windows -eq 1 ] && [ $tests -eq 1 ]; then
    packages+=("${windows_test_packages[@]}")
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
