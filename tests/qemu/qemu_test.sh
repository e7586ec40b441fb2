#!/usr/bin/env bash
# Ombi's host path against a real Linux kernel: boots Debian's own kernel in QEMU with a
# small root file system (busybox, the kernel's USB and SCSI modules, ombi_usbdisk, ombi
# with its libraries, FAT images for the disks' units), runs flows.sh inside, and checks
# what comes back over the serial console. KVM when it works, else TCG.
# Exit status 77 (skipped) only when QEMU, busybox or the kernel package is not to be had.
# usage: qemu_test.sh OMBI OMBI_USBDISK WORK_DIR
set -uo pipefail
# mkfs.vfat and depmod live in sbin, which a user's PATH may lack.
export PATH="$PATH:/usr/sbin:/sbin"
ombi=$1
usbdisk=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
# A loaded machine under TCG takes a few minutes; a free one about one and a half.
boot_timeout=${OMBI_QEMU_TIMEOUT:-420}

qemu=$(command -v qemu-system-x86_64 || true)
# Only a static busybox (busybox-static) runs alone in the machine.
busybox=$(command -v busybox || true)
if [ -n "$busybox" ] && ldd "$busybox" >/dev/null 2>&1; then
    busybox=""
fi
for tool in "$qemu" "$busybox"; do
    if [ -z "$tool" ]; then
        echo "SKIP: qemu-system-x86_64 or busybox is missing (scripts/deps.sh --qemu installs them)"
        exit 77
    fi
done
for tool in mkfs.vfat mcopy gzip; do
    if ! command -v $tool >/dev/null; then
        echo "SKIP: $tool is missing (scripts/deps.sh --qemu installs it)"
        exit 77
    fi
done

mkdir -p "$work"
kernel_paths=$("$here/fetch_kernel.sh" "$work/kernel")
fetched=$?
if [ $fetched -eq 77 ]; then
    echo "SKIP: the kernel package cannot be fetched"
    exit 77
elif [ $fetched -ne 0 ]; then
    echo "FAIL: fetching the kernel"
    exit 1
fi
vmlinuz=$(sed -n 1p <<<"$kernel_paths")
modules=$(sed -n 2p <<<"$kernel_paths")

root=$work/root
rm -rf "$root"
mkdir -p "$root"/{bin,sbin,usr/bin,usr/sbin,etc,proc,sys,dev,tmp,mnt,images,lib/modules,root}

# busybox and its applets.
cp "$busybox" "$root/bin/busybox"
for applet in $("$busybox" --list); do
    [ -e "$root/bin/$applet" ] || ln -s busybox "$root/bin/$applet"
done

# The modules, each after what it needs (modules.dep lists a module's needs, deepest last).
wanted="configfs libcomposite dummy_hcd usb_f_fs usb-storage sg sd_mod vfat nls_cp437
    nls_ascii nls_utf8 nls_iso8859-1"
order=()
add_module() {
    local path=$1 dep
    for done_path in "${order[@]}"; do [ "$done_path" = "$path" ] && return; done
    local deps
    deps=$(grep -E "^$path:" "$modules/modules.dep" | cut -d: -f2)
    local reversed=()
    for dep in $deps; do reversed=("$dep" "${reversed[@]}"); done
    for dep in "${reversed[@]}"; do add_module "$dep"; done
    order+=("$path")
}
for name in $wanted; do
    path=$(grep -oE "^[^:]*/$name\.ko" "$modules/modules.dep" | head -n1)
    if [ -z "$path" ]; then
        echo "FAIL: the kernel has no module $name"
        exit 1
    fi
    add_module "$path"
done
for path in "${order[@]}"; do
    mkdir -p "$root/lib/modules/$(dirname "$path")"
    cp "$modules/$path" "$root/lib/modules/$path"
done
printf '%s\n' "${order[@]}" >"$root/etc/modules.load"

# ombi with its libraries, the device program, the fonts of the desktop.
cp "$usbdisk" "$root/usr/bin/ombi_usbdisk"
cp "$ombi" "$root/usr/bin/ombi"
ldd "$ombi" | grep -oE '/[^ ]+' | sort -u | while read -r lib; do
    mkdir -p "$root$(dirname "$lib")"
    cp -L "$lib" "$root$lib"
done
# iconv's converters for the code pages Ombi speaks (Western, Simplified, Traditional
# Chinese): loaded at run time, so ldd does not name them.
gconv=$(dirname "$(realpath "$(ldd "$ombi" | grep -oE '/[^ ]*/libc\.so\.6' | head -n1)")")/gconv
mkdir -p "$root$gconv"
for converter in gconv-modules gconv-modules.d gconv-modules.cache CP1252.so GBK.so BIG5.so; do
    [ -e "$gconv/$converter" ] && cp -r "$gconv/$converter" "$root$gconv/"
done
for font in /usr/share/fonts/truetype/liberation2/LiberationSans-{Regular,Bold}.ttf; do
    if [ -f "$font" ]; then
        mkdir -p "$root$(dirname "$font")"
        cp "$font" "$root$font"
    fi
done
echo "root:x:0:0:root:/root:/bin/sh" >"$root/etc/passwd"
echo "root:x:0:" >"$root/etc/group"

# The units' media: FAT file systems without a partition table, as many small disks
# come. The public unit 4 MiB, the protected one 2 MiB, the other disk's 1 MiB.
make_image() { # FILE KiB LABEL NAME TEXT
    rm -f "$1"
    mkfs.vfat -C -n "$3" "$1" "$2" >/dev/null
    printf '%s\n' "$5" >"$work/$4"
    mcopy -i "$1" "$work/$4" "::/$4"
}
make_image "$root/images/public.img" 4096 PUBLIC README.TXT "the public unit"
make_image "$root/images/secret.img" 2048 SECRET SECRET.TXT "the protected unit"
make_image "$root/images/other.img" 1024 OTHER OTHER.TXT "another disk"

cp "$here/guest_init.sh" "$root/init"
cp "$here/flows.sh" "$root/flows.sh"
chmod +x "$root/init"
(cd "$root" && find . | "$busybox" cpio -o -H newc 2>/dev/null | gzip -1) >"$work/initramfs.gz"
rm -rf "$root"

# KVM where it works (a machine under KVM reaches the flows in a few seconds), else TCG.
# The console is the first serial port, kept in a file.
console=$work/console.log
boot() { # ACCEL SECONDS
    rm -f "$console"
    timeout "$2" "$qemu" -machine "pc,accel=$1" -m 512 -smp 1 \
        -kernel "$vmlinuz" -initrd "$work/initramfs.gz" \
        -append "console=ttyS0 panic=-1 quiet loglevel=4" \
        -nographic -monitor none -serial "file:$console" -no-reboot \
        >"$work/qemu.log" 2>&1 &
    local pid=$! waited=0
    while kill -0 $pid 2>/dev/null; do
        if [ "$1" = kvm ] && [ $waited -ge 20 ] && ! grep -q OMBI-QEMU-BEGIN "$console" 2>/dev/null; then
            kill $pid
            wait $pid
            return 1
        fi
        sleep 1
        waited=$((waited + 1))
    done
    wait $pid
}
start=$(date +%s)
accel=tcg
if [ -w /dev/kvm ] && [ "${OMBI_QEMU_ACCEL:-}" != tcg ]; then
    accel=kvm
fi
if [ $accel = kvm ] && ! boot kvm "$boot_timeout"; then
    echo "# KVM does not boot here; under TCG"
    accel=tcg
fi
[ $accel = tcg ] && boot tcg "$boot_timeout"
echo "# booted with $accel in $(($(date +%s) - start)) s"

if [ ! -f "$console" ] || ! grep -q OMBI-QEMU-BEGIN "$console"; then
    echo "FAIL: the machine did not reach the flows"
    cat "$work/qemu.log" "$console" 2>/dev/null | tail -n 60
    exit 1
fi
tr -d '\r' <"$console" | sed -n '/OMBI-QEMU-BEGIN/,/OMBI-QEMU-END/p'
if ! grep -q OMBI-QEMU-END "$console"; then
    echo "FAIL: the flows did not finish within $boot_timeout s"
    exit 1
fi
if ! tr -d '\r' <"$console" | grep -qx 'OMBI-QEMU-RESULT 0 failure(s)'; then
    echo "FAIL: $(tr -d '\r' <"$console" | grep -c '^FAIL: ') check(s) failed in the machine"
    exit 1
fi
echo "all passed"
