#!/usr/bin/env bash
# The disk commands through the real binary: the listing with no disk, a password from
# standard input, the exit statuses, and at a terminal (a pty made by script(1)): the
# password is not echoed, and Ctrl+C while it is asked for gives the terminal back.
# usage: disk_commands.sh OMBI
set -u
ombi=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
password='Qx7#Lm2z'

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# check STATUS PATTERN COMMAND...: the status, and PATTERN (grep -E) in stdout and stderr.
check() {
    local status=$1 pattern=$2
    shift 2
    "$@" >"$work/out" 2>&1 </dev/null
    local got=$?
    if [ "$got" -ne "$status" ] || ! grep -qE -- "$pattern" "$work/out"; then
        fail "$* -> status $got:"
        cat "$work/out"
    fi
}

printf 'machine os=xp\n' >"$work/none.scn"
printf 'machine os=2000\ndisk d serial=1a2b3c4d units=2 letters=E,F password="%s" hint="pet"\nplug d\n' \
    "$password" >"$work/disk.scn"

check 0 '^No disk of the supported kind is attached\.$' "$ombi" --machine "$work/none.scn" disks
# This computer has no disk of the kind.
check 0 '^No disk of the supported kind is attached\.$' "$ombi" disks
check 0 '^usage: ombi \[--machine FILE\] unlock DEVICE' "$ombi" unlock --help
check 0 'disks.unlock.lock.passwd' "$ombi" --help
check 2 'which disk\?' "$ombi" --machine "$work/disk.scn" unlock
check 2 "no disk of the supported kind at 'G:'" "$ombi" --machine "$work/disk.scn" lock G:
check 2 'no password was given' "$ombi" --machine "$work/disk.scn" unlock E:

# A script gives the password on standard input.
out=$(printf '%s\n' "$password" | "$ombi" --machine "$work/disk.scn" unlock E: 2>&1)
status=$?
if [ "$status" -ne 0 ] || ! grep -q '^Unlocked serial 1a2b3c4d, E: F:\.$' <<<"$out" ||
    grep -qF -- "$password" <<<"$out"; then
    fail "unlock from standard input -> status $status: $out"
fi

# At a terminal: the prompt is shown, the typed password is not. The input comes after the
# prompt (echo goes off only then), and stays open until the command is done.
(sleep 1; printf '%s\r' "$password"; sleep 2) |
    script -qfec "$ombi --machine $work/disk.scn unlock E:" /dev/null >"$work/tty" 2>&1
status=$?
if [ "$status" -ne 0 ] || ! grep -q 'Password : ' "$work/tty" ||
    ! grep -q 'Unlocked serial 1a2b3c4d' "$work/tty" || grep -qF -- "$password" "$work/tty"; then
    fail "unlock at a terminal -> status $status:"
    cat -A "$work/tty"
fi

# Ctrl+C at the password prompt: the program ends with 130 and echo is on again. The shell
# ignores the interrupt itself to report; the program sets its own handler.
(sleep 1; printf '\003'; sleep 2) |
    script -qfec "sh -c 'trap \"\" INT; $ombi --machine $work/disk.scn unlock E:; echo status=\$?; stty -a'" \
        /dev/null >"$work/tty" 2>&1
if ! grep -q 'status=130' "$work/tty" || grep -qE '(^| )-echo( |;|$)' "$work/tty" ||
    ! grep -qE '(^| )echo( |;|$)' "$work/tty"; then
    fail "Ctrl+C at the password prompt:"
    cat -A "$work/tty"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all passed"
