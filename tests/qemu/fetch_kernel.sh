#!/usr/bin/env bash
# Fetches Debian's own kernel (the package linux-image-amd64 points at) into a cache folder
# and unpacks there once what the test machine needs: the kernel image, its modules and
# their dependency list.
# Prints the folder's kernel image path and module folder, one to a line.
# Exit status 77 when the package cannot be fetched (no package source): the caller skips.
# usage: fetch_kernel.sh CACHE_DIR
set -euo pipefail
# mkfs.vfat and depmod live in sbin, which a user's PATH may lack.
export PATH="$PATH:/usr/sbin:/sbin"
cache=$1
mkdir -p "$cache"
cd "$cache"

package=$(apt-cache depends linux-image-amd64 2>/dev/null |
    awk '/Depends: linux-image-[0-9]/ { print $2; exit }')
if [ -z "$package" ]; then
    echo "fetch_kernel: apt-cache knows no linux-image-amd64" >&2
    exit 77
fi
version=${package#linux-image-}
root="$cache/$package"
if [ ! -f "$root/.unpacked" ]; then
    rm -rf "$root" "$cache"/linux-image-*.deb
    # apt's download user may not write here; the download itself is checked by apt.
    if ! apt-get download -q "$package" >"$cache/download.log" 2>&1; then
        cat "$cache/download.log" >&2
        exit 77
    fi
    # Only the image and the module trees the test machine loads from.
    mkdir -p "$root"
    dpkg-deb --fsys-tarfile "$cache"/"$package"_*.deb |
        tar -x -C "$root" --wildcards './boot/vmlinuz-*' "./lib/modules/$version/modules.*" \
            "./lib/modules/$version/kernel/drivers/usb/*" \
            "./lib/modules/$version/kernel/drivers/scsi/*" "./lib/modules/$version/kernel/fs/*" \
            "./lib/modules/$version/kernel/lib/*" "./lib/modules/$version/kernel/block/*" \
            "./lib/modules/$version/kernel/crypto/*"
    rm -f "$cache"/"$package"_*.deb
    # The package leaves the dependency list to its post-install step.
    depmod -b "$root" "$version"
    touch "$root/.unpacked"
fi
echo "$root/boot/vmlinuz-$version"
echo "$root/lib/modules/$version"
