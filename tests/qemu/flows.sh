#!/bin/sh
# The flows inside the test machine, against the kernel's own USB storage stack: two USB
# disks made by ombi_usbdisk on FunctionFS (a disk of the kind with two units, and a
# disk of another kind), bound to the dummy device controllers through configfs; then
# `ombi disks|unlock|lock|passwd` and `ombi --host` on them. Every command is shown with
# its output and status; each check prints "ok: …" or "FAIL: …". The exit status is the
# number of failures.
PW='Qx7#Lm2z'
NEWPW='n3w-Pass'
SERIAL=1a2b3c4d
OTHER_SERIAL=0123ABCD
G=/sys/kernel/config/usb_gadget
failures=0

ok() { echo "ok: $*"; }
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run INPUT COMMAND...: runs with INPUT on standard input; shows it, its output and its
# status; leaves them in $out and $status.
run() {
    input=$1
    shift
    echo "\$ $*"
    out=$(printf '%s' "$input" | timeout 60 "$@" 2>&1)
    status=$?
    printf '%s\n' "$out" | sed 's/^/  | /'
    echo "  -> status $status"
}

# expect STATUS PATTERN WHAT: the last command's status and a line of its output
# (grep -E).
expect() {
    if [ "$status" -eq "$1" ] && printf '%s\n' "$out" | grep -qE -- "$2"; then
        ok "$3"
    else
        fail "$3 (status $status, wanted $1 and /$2/)"
    fi
}

# refute PATTERN WHAT: no line of the last command's output matches.
refute() {
    if printf '%s\n' "$out" | grep -qE -- "$1"; then
        fail "$2 (/$1/ in the output)"
    else
        ok "$2"
    fi
}

# wait_until SECONDS COMMAND...: polls every tenth of a second.
wait_until() {
    tries=$(($1 * 10))
    shift
    while ! "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ $tries -gt 0 ] || return 1
        sleep 0.1
    done
}

# node_of SERIAL LUN: the block node of that unit of the USB disk with that serial.
node_of() {
    for block in /sys/block/sd*; do
        [ -e "$block" ] || continue
        device=$(readlink -f "$block/device")
        usb=$device
        while [ -n "$usb" ] && [ ! -f "$usb/idVendor" ]; do usb=${usb%/*}; done
        if [ -n "$usb" ] && [ "$(cat "$usb/serial" 2>/dev/null)" = "$1" ] &&
            [ "${device##*:}" = "$2" ]; then
            echo "/dev/${block##*/}"
            return 0
        fi
    done
    return 1
}

# generic_of NODE: the SCSI generic node of a block node's unit.
generic_of() {
    name=$(ls "/sys/block/${1#/dev/}/device/scsi_generic" 2>/dev/null)
    [ -n "$name" ] && echo "/dev/$name"
}

units_ready() { # SERIAL UNITS
    node_of "$1" $(($2 - 1)) && generic_of "$(node_of "$1" $(($2 - 1)))"
}

medium_size() { cat "/sys/block/${1#/dev/}/size"; }

# make_gadget NAME SERIAL MANUFACTURER PRODUCT: a configfs gadget with one FunctionFS
# function, mounted at /ffs/NAME.
make_gadget() {
    g=$G/$1
    mkdir -p "$g/strings/0x409" "$g/configs/c.1/strings/0x409" "$g/functions/ffs.$1"
    echo 0x0d5a >"$g/idVendor"
    echo 0x4f27 >"$g/idProduct"
    echo "$2" >"$g/strings/0x409/serialnumber"
    echo "$3" >"$g/strings/0x409/manufacturer"
    echo "$4" >"$g/strings/0x409/product"
    echo "mass storage" >"$g/configs/c.1/strings/0x409/configuration"
    ln -s "$g/functions/ffs.$1" "$g/configs/c.1/"
    mkdir -p "/ffs/$1"
    mount -t functionfs "$1" "/ffs/$1"
}

# plug NAME UDC SERIAL UNITS / unplug NAME SERIAL: bind or unbind the gadget, and wait
# until the kernel has the disk's units (or none of them).
plug() {
    echo "$2" >"$G/$1/UDC"
    if wait_until 20 units_ready "$3" "$4"; then
        echo "# $1 plugged in: $(node_of "$3" 0) $(node_of "$3" 1)"
    else
        fail "$1 did not come up"
    fi
}
unplug() {
    echo "" >"$G/$1/UDC"
    if wait_until 20 eval "! node_of $2 0"; then
        echo "# $1 pulled out"
    else
        fail "$1 did not go away"
    fi
}
replug() { # NAME UDC SERIAL UNITS
    unplug "$1" "$3"
    plug "$@"
}

opcodes_of() { grep -E '^[0-9] [0-9a-f]{2}$' "$1" | cut -d' ' -f2 | sort -u | tr '\n' ' '; }

# ---- the disks ----
echo "tester:x:1000:1000:tester:/tmp/tester:/bin/sh" >>/etc/passwd
echo "tester:x:1000:" >>/etc/group
mkdir -p /tmp/tester /mnt/unit0 /mnt/unit1
chown tester /tmp/tester
export HOME=/root
mkdir -p $HOME

make_gadget flash "$SERIAL" "Velta" "USB Flash Disk"
mkfifo /tmp/flash.faults
ombi_usbdisk --ffs /ffs/flash --name flash --gadget $G/flash --log /tmp/flash.log \
    --control /tmp/flash.faults \
    --serial "$SERIAL" --password "$PW" --hint "the usual one" \
    /images/public.img /images/secret.img >/tmp/flash.out 2>&1 &
make_gadget other "$OTHER_SERIAL" "Generic" "USB Disk"
ombi_usbdisk --ffs /ffs/other --name other --log /tmp/other.log --serial "$OTHER_SERIAL" \
    --vendor Generic --product "USB Flash" --revision 1.00 \
    /images/other.img >/tmp/other.out 2>&1 &
wait_until 10 test -e /ffs/flash/ep2 || fail "the device program did not start: $(cat /tmp/flash.out)"
wait_until 10 test -e /ffs/other/ep2 || fail "the device program did not start: $(cat /tmp/other.out)"
plug flash dummy_udc.0 "$SERIAL" 2
plug other dummy_udc.1 "$OTHER_SERIAL" 1

A=$(node_of "$SERIAL" 0)
B=$(node_of "$SERIAL" 1)
O=$(node_of "$OTHER_SERIAL" 0)
echo "# flash disk units: $A $B ($(generic_of "$A") $(generic_of "$B")); other disk: $O"
for node in $A $B $O; do
    d=/sys/block/${node#/dev/}/device
    echo "# $node: vendor '$(cat $d/vendor)' model '$(cat $d/model)' rev '$(cat $d/rev)'" \
        "size $(medium_size $node) removable $(cat /sys/block/${node#/dev/}/removable)"
done
[ "$(medium_size "$B")" = 0 ] && ok "the closed protected unit has no medium" ||
    fail "the closed protected unit has a medium"

# ---- listing ----
other_before=$(grep -c ' 12$' /tmp/other.log)
run "" ombi disks
expect 0 "$A" "ombi disks names the first unit's node"
expect 0 "$B" "ombi disks names the protected unit's node"
expect 0 "serial $SERIAL|$SERIAL" "ombi disks shows the serial"
expect 0 "state: locked" "ombi disks shows the disk locked"
expect 0 'hint: "the usual one"' "ombi disks shows the hint"
refute "$OTHER_SERIAL" "ombi disks leaves the disk of another kind out"

# ---- wrong password, then the right one ----
run "wrong1
" ombi unlock "$A"
expect 3 "wrong passwords: 1" "a wrong password is refused and counted"
run "" ombi disks
expect 0 "wrong passwords: 1" "the count of wrong passwords is the disk's"

run "$PW
" ombi unlock "$A"
expect 0 "^Unlocked " "the right password unlocks"
if wait_until 10 sh -c "[ \$(cat /sys/block/${B#/dev/}/size) != 0 ]"; then
    ok "the kernel sees the protected unit's new medium ($(medium_size "$B") sectors)"
else
    fail "the kernel does not see the protected unit's medium"
fi
if mount -t vfat -o ro "$B" /mnt/unit1 2>/tmp/mount.err && [ -f /mnt/unit1/SECRET.TXT ]; then
    ok "the protected unit mounts and shows its files: $(ls /mnt/unit1 | tr '\n' ' ')"
else
    fail "the protected unit does not mount: $(cat /tmp/mount.err)"
fi
run "" ombi disks
expect 0 "state: unlocked" "ombi disks shows the disk unlocked"
expect 0 "wrong passwords: 0" "a login clears the count"
expect 0 "mount point: /mnt/unit1" "ombi disks shows where the protected unit is mounted"

# ---- lock, with the protected unit still mounted ----
# A program with a file open there keeps the area open: nothing written there is lost.
exec 4</mnt/unit1/SECRET.TXT
run "" ombi lock "$A"
expect 5 "/mnt/unit1 is in use" "lock leaves the area open while a file is open on it"
exec 4<&-
grep -q ' /mnt/unit1 ' /proc/mounts && ok "and the file system stays mounted" ||
    fail "the busy file system was unmounted"
run "" ombi lock "$A"
expect 0 "^Locked " "lock closes the protected area"
if grep -q ' /mnt/unit1 ' /proc/mounts; then
    fail "lock left the protected unit's file system mounted"
    umount /mnt/unit1
else
    ok "lock unmounted the protected unit's file system first"
fi
dd if="$B" of=/dev/null bs=512 count=1 2>/dev/null &&
    fail "the closed protected unit still reads" || ok "the closed protected unit reads nothing"
if wait_until 5 sh -c "[ \$(cat /sys/block/${B#/dev/}/size) = 0 ]"; then
    ok "the kernel sees the protected unit's medium gone"
else
    fail "the kernel still gives the closed protected unit $(medium_size "$B") sectors"
fi
run "" ombi disks
expect 0 "state: locked" "ombi disks shows the disk locked again"
# Locking is a login with a password that is not the disk's: the controller counts it.
expect 0 "wrong passwords: 1" "the lock counts as one wrong password"

# ---- passwd ----
run "$PW
$NEWPW
$NEWPW
new hint
" ombi passwd "$A"
expect 0 "." "passwd changes the password and hint"
run "" ombi disks
expect 0 'hint: "new hint"' "the new hint is the disk's"
expect 0 "state: locked" "passwd leaves the disk locked"
run "$PW
" ombi unlock "$A"
expect 3 "." "the old password is refused"
run "$NEWPW
" ombi unlock "$A"
expect 0 "^Unlocked " "the new password unlocks"
run "" ombi lock "$A"
expect 0 "^Locked " "and lock closes it again"

# ---- two commands at once: the second waits for the first, then says the disk is in use ----
reads_before=$(grep -cE '^[01] 75$' /tmp/flash.log)
mkfifo /tmp/pw.fifo
(
    timeout 60 ombi unlock "$A" </tmp/pw.fifo >/tmp/first.out 2>&1
    echo $? >/tmp/first.status
) &
exec 3>/tmp/pw.fifo
# The first command holds the disk from its first status read on, while it waits for the
# password that the test holds back.
if wait_until 30 sh -c "[ \$(grep -cE '^[01] 75\$' /tmp/flash.log) -gt $reads_before ]"; then
    run "" ombi lock "$A"
    expect 6 "in use" "a second command waits for the disk, then says it is in use"
else
    fail "the first command did not read the disk's state"
fi
echo "$NEWPW" >&3
exec 3>&-
wait_until 60 test -s /tmp/first.status
if [ "$(cat /tmp/first.status 2>/dev/null)" = 0 ] && grep -q '^Unlocked' /tmp/first.out; then
    ok "the first command goes on undisturbed and unlocks"
else
    fail "the first command: $(cat /tmp/first.out) (status $(cat /tmp/first.status 2>/dev/null))"
fi
run "" ombi lock "$A"
expect 0 "^Locked " "lock closes it once the first is done"

# ---- lockout ----
for attempt in 1 2 3; do
    run "wrong$attempt
" ombi unlock "$A"
done
expect 4 "wrong password for \[over\] 3 times" "the third wrong password makes the lockout"
run "" ombi disks
expect 0 "wrong passwords: [3-9].*plugged in again" "ombi disks shows the lockout"
run "$NEWPW
" ombi unlock "$A"
expect 4 "wrong password for \[over\] 3 times" \
    "the locked-out disk takes no password, not even the right one"
[ "$(medium_size "$B")" = 0 ] && ok "the locked-out disk stays closed" || fail "the locked-out disk opened"
replug flash dummy_udc.0 "$SERIAL" 2
A=$(node_of "$SERIAL" 0)
B=$(node_of "$SERIAL" 1)
echo "# flash disk units after the re-plug: $A $B"
run "" ombi disks
expect 0 "wrong passwords: 0" "the re-plug ends the lockout"
run "$NEWPW
" ombi unlock "$A"
expect 0 "^Unlocked " "after the re-plug the right password unlocks"
run "" ombi lock "$A"
expect 0 "^Locked " "lock after the re-plug"

# ---- faults of the disk ----
fault() {
    echo "$1" >/tmp/flash.faults
    wait_until 5 grep -qx "fault $1" /tmp/flash.log || fail "the disk did not take the fault $1"
}
# A status read the disk fails with HARDWARE ERROR: usb-storage has the SCSI layer retry
# such a command (for as long as the command's time limit allows), so a disk that fails a
# few times and then answers is never seen failing.
reads_before=$(grep -cE '^[01] 75$' /tmp/flash.log)
fault 75:fail:5
run "" ombi disks
reads=$(($(grep -cE '^[01] 75$' /tmp/flash.log) - reads_before))
echo "# the disk received $reads status reads for one ombi disks"
expect 0 "state: locked" "the kernel retries a status read the disk fails, and Ombi reads the state"
[ "$reads" -ge 6 ] && ok "the failed status reads were sent again by the kernel" ||
    fail "the kernel did not retry the failed status read ($reads reads)"
# No answer to Ombi's INQUIRY: the kernel gives up after Ombi's limit and resets the disk.
fault 12:noanswer
run "" ombi disks
echo "# with no answer to its INQUIRY: status $status"
grep -E '^(reset|no answer)$' /tmp/flash.log | sort | uniq -c | sed 's/^/# device: /'
run "" ombi disks
expect 0 "state: locked" "after the kernel's reset the disk answers again"
# The disk is pulled out as the login arrives.
fault 74:unplug
run "$NEWPW
" ombi unlock "$A"
# (Ombi calls it a wrong password, as it does on the fake host.)
if [ "$status" -ne 0 ] && ! printf '%s\n' "$out" | grep -q '^Unlocked'; then
    ok "a disk pulled out during the login is no success"
else
    fail "a disk pulled out during the login (status $status)"
fi
wait_until 20 eval "! node_of $SERIAL 0" && ok "the kernel saw it go" || fail "the kernel did not see it go"
plug flash dummy_udc.0 "$SERIAL" 2
A=$(node_of "$SERIAL" 0)
B=$(node_of "$SERIAL" 1)
run "" ombi disks
expect 0 "state: locked" "plugged in again, it is locked"

# ---- the disk of another kind ----
run "$PW
" ombi unlock "$O"
expect 2 "." "a disk of another kind is no disk for unlock"
other_after=$(grep -c ' 12$' /tmp/other.log)
vendor=$(grep -E '^[0-9] (71|74|75|9a|9c|f8)$' /tmp/other.log | sort -u | tr '\n' ' ')
echo "# opcodes the disk of another kind received: $(opcodes_of /tmp/other.log)"
[ -z "$vendor" ] && ok "the disk of another kind received no vendor command" ||
    fail "the disk of another kind received vendor commands: $vendor"
[ "$other_after" -gt "$other_before" ] && ok "Ombi's INQUIRY reached the disk of another kind" ||
    fail "no INQUIRY reached the disk of another kind after the kernel's scan"
echo "# opcodes the disk of the kind received: $(opcodes_of /tmp/flash.log)"

# ---- a user without access ----
run "" su -s /bin/sh tester -c "ombi disks"
expect 0 "no access to $A for reading \(Permission denied\); install the udev rule" \
    "a user without the rule's access is told which node and why"
refute "no access to $O" "nobody is told to get access to a disk of another kind"
run "$NEWPW
" su -s /bin/sh tester -c "ombi unlock $A"
expect 5 "no access to $A" "unlock as a user without access says why it cannot (not ready, status 5)"
# What the udev rule's access list gives: the disk's nodes open for the user.
for node in $A $B; do
    chown tester "$node" "$(generic_of "$node")"
done
# The generic node opened for writing takes the vendor commands without root.
run "" su -s /bin/sh tester -c "ombi disks"
expect 0 "state: locked" "a user with access to the nodes reads the disk's state"
run "$NEWPW
" su -s /bin/sh tester -c "ombi unlock $A"
expect 0 "^Unlocked " "and unlocks it"

# ---- ombi --host: arrival and removal ----
if [ -f /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf ]; then
    rm -f /tmp/host.log
    # No X server: SDL draws off-screen; the display variable only says there is a desktop.
    DISPLAY=:0 SDL_VIDEODRIVER=offscreen OMBI_TRANSCRIPT_FILE=/tmp/host.log \
        timeout 60 ombi --host --screenshot /tmp/host.png --after 14000 >/tmp/host.out 2>&1 &
    host_pid=$!
    sleep 5
    unplug flash "$SERIAL"
    sleep 4
    plug flash dummy_udc.0 "$SERIAL" 2
    wait $host_pid
    echo "# ombi --host ended with $?: $(cat /tmp/host.out)"
    sed 's/^/  host| /' /tmp/host.log | tail -n 40
    out=$(cat /tmp/host.log)
    status=0
    expect 0 "host removed sd[a-z]+$" "ombi --host sees the disk pulled out (sysfs polled without udev)"
    expect 0 "host arrived sd[a-z]+ units kind kind$" "ombi --host sees it plugged in again"
    expect 0 "devicechange arrival volume D: E:" "and tells the program as Windows would"
else
    echo "# no fonts: ombi --host not run"
fi

echo "OMBI-QEMU-RESULT $failures failure(s)"
exit $failures
