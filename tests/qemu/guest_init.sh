#!/bin/sh
# /init of the test machine: the kernel's file systems and modules, then the flows of
# flows.sh; everything goes to the serial console, which the harness reads. The machine
# powers off at the end, whatever happened.
export PATH=/bin:/sbin:/usr/bin:/usr/sbin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp
mkdir -p /dev/pts /run
for module in $(cat /etc/modules.load); do
    case $module in
    # Two device controllers: two disks at once. No second's wait before a new disk's
    # units are scanned.
    *dummy_hcd.ko) insmod "/lib/modules/$module" num=2 ;;
    *usb-storage.ko) insmod "/lib/modules/$module" delay_use=0 ;;
    *) insmod "/lib/modules/$module" ;;
    esac || echo "init: cannot load $module"
done
mount -t configfs configfs /sys/kernel/config
echo "OMBI-QEMU-BEGIN (modules loaded at $(cut -d" " -f1 /proc/uptime) s)"
sh /flows.sh
echo "OMBI-QEMU-STATUS $?"
echo "OMBI-QEMU-DMESG"
dmesg | grep -iE 'usb|sd[a-z]|scsi|sg|fat|gadget|ffs' | tail -n 80
echo "OMBI-QEMU-END"
sync
poweroff -f
