#!/usr/bin/env bash
# The disk commands through the real binary: the listing with no disk, a password from
# standard input, the exit statuses, and at a terminal (a pty made by script(1)): the
# password is not echoed, and Ctrl+C (or any signal that ends the program) while it is
# asked for gives the terminal back. Hostile input and output: NUL bytes, an endless line,
# a non-blocking input, output that cannot be written; no core file, no settings folder.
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

# The statuses a script tells apart, on either family: 3 a wrong password, 4 the lockout
# (re-plug), 5 a disk whose status cannot be read.
for os in 2000 98; do
    for c in "3 Incorrect password|failed=0|Zr5%Hn8c" "4 re-plug|failed=3|$password" \
        "5 not ready|\nfault d opcode=0x75 count=-1 kind=fail|$password"; do
        want=${c%% *}
        rest=${c#* }
        pattern=${rest%%|*}
        rest=${rest#*|}
        extra=${rest%%|*}
        typed=${rest#*|}
        printf 'machine os=%s\ndisk d serial=1a2b3c4d units=1 letters=E password="%s" %b\nplug d\n' \
            "$os" "$password" "$extra" >"$work/status.scn"
        printf '%s\n' "$typed" | "$ombi" --machine "$work/status.scn" unlock E: >"$work/out" 2>&1
        got=$?
        if [ "$got" -ne "$want" ] || ! grep -q -- "$pattern" "$work/out"; then
            fail "unlock on $os with $extra -> status $got, not $want: $(cat "$work/out")"
        fi
    done
done

# Key files: the password from a file only its owner reads, or from a descriptor; a file
# others can read is refused before the disk is asked anything.
printf '%s\n' "$password" >"$work/key"
chmod 600 "$work/key"
check 0 '^Unlocked serial 1a2b3c4d' "$ombi" --machine "$work/disk.scn" unlock --password-file "$work/key" E:
check 0 '^Unlocked serial 1a2b3c4d' "$ombi" --machine "$work/disk.scn" unlock --password-fd=3 E: 3<"$work/key"
chmod 640 "$work/key"
check 2 'others can read or change this file; make it yours alone' \
    "$ombi" --machine "$work/disk.scn" unlock --password-file "$work/key" E:
check 2 'is not an open file descriptor' "$ombi" --machine "$work/disk.scn" unlock --password-fd 9 E:
check 2 'needs a value' "$ombi" --machine "$work/disk.scn" passwd E: --password-file
check 2 "unknown option '--password-file'" "$ombi" --machine "$work/disk.scn" lock --password-file "$work/key" E:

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

# At a terminal, new passwords that differ are asked for again, and the change goes through.
(sleep 1; for line in "$password" aa bb cc cc h; do printf '%s\r' "$line"; sleep 0.4; done; sleep 1) |
    script -qfec "$ombi --machine $work/disk.scn passwd E:" /dev/null >"$work/tty" 2>&1
status=$?
if [ "$status" -ne 0 ] || [ "$(grep -c '^New password : ' "$work/tty")" -ne 2 ] ||
    ! grep -q 'must be identical' "$work/tty" || ! grep -q 'Password changed' "$work/tty" ||
    grep -qF -- "$password" "$work/tty"; then
    fail "passwd at a terminal with a mistyped new password -> status $status:"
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

# Any other signal that ends the program at the hidden prompt gives the terminal back too.
for sig in USR1 ALRM PIPE TERM; do
    (sleep 1; kill -"$sig" "$(pgrep -n -f "^$ombi --machine $work/disk.scn unlock E:\$")"; sleep 1) |
        script -qfec "sh -c '$ombi --machine $work/disk.scn unlock E:; echo status=\$?; stty -a'" \
            /dev/null >"$work/tty" 2>&1
    if ! grep -qE '(^| )echo( |;|$)' "$work/tty" || grep -qE '(^| )-echo( |;|$)' "$work/tty" ||
        ! grep -q "status=$((128 + $(kill -l "$sig")))" "$work/tty"; then
        fail "SIG$sig at the password prompt:"
        cat -A "$work/tty"
    fi
done

# A NUL byte in a password or a hint is refused before anything reaches the disk.
for input in 'Qx7#Lm2z\nab\0cd\nab\0cd\nhint\n' 'Qx7#Lm2z\n\0\n\0\nhint\n' \
    'Qx7#Lm2z\nWv9$Kt4p\nWv9$Kt4p\nhi\0nt\n'; do
    printf "$input" | "$ombi" --machine "$work/disk.scn" passwd E: >"$work/out" 2>&1
    status=$?
    if [ "$status" -ne 2 ] || ! grep -q 'cannot hold a NUL byte' "$work/out" ||
        grep -q 'Password changed' "$work/out"; then
        fail "passwd with a NUL byte -> status $status: $(cat -A "$work/out")"
    fi
done

# Input that never ends is refused, not read for ever.
timeout 10 "$ombi" --machine "$work/disk.scn" unlock E: </dev/zero >"$work/out" 2>&1
status=$?
if [ "$status" -ne 2 ] || ! grep -q 'at most 8 characters' "$work/out"; then
    fail "unlock from /dev/zero -> status $status: $(cat -A "$work/out")"
fi

# Standard input left non-blocking: the command waits for the password to come.
cat >"$work/nonblocking.py" <<'PY'
import fcntl, os, subprocess, sys, time
r, w = os.pipe()
fcntl.fcntl(r, fcntl.F_SETFL, fcntl.fcntl(r, fcntl.F_GETFL) | os.O_NONBLOCK)
p = subprocess.Popen([sys.argv[1], "--machine", sys.argv[2], "unlock", "E:"], stdin=r)
time.sleep(1)
os.write(w, (sys.argv[3] + "\n").encode())
os.close(w)
sys.exit(p.wait())
PY
python3 "$work/nonblocking.py" "$ombi" "$work/disk.scn" "$password" >"$work/out" 2>&1
status=$?
if [ "$status" -ne 0 ] || ! grep -q '^Unlocked serial 1a2b3c4d' "$work/out"; then
    fail "unlock with a non-blocking standard input -> status $status: $(cat "$work/out")"
fi

# Output that cannot be written is said on the error stream, with status 1; a reader that
# went away ends it quietly.
for listing in "--machine $work/disk.scn disks" "--list"; do
    # shellcheck disable=SC2086 # the words of the command
    "$ombi" $listing >/dev/full 2>"$work/err"
    status=$?
    if [ "$status" -ne 1 ] ||
        ! grep -qx 'ombi: cannot write the output: No space left on device' "$work/err"; then
        fail "$listing >/dev/full -> status $status: $(cat "$work/err")"
    fi
done
(
    trap '' PIPE
    "$ombi" --machine "$work/disk.scn" disks 2>"$work/err" | true
    echo "${PIPESTATUS[0]}" >"$work/status"
)
if [ "$(cat "$work/status")" -ne 1 ] || [ -s "$work/err" ]; then
    fail "disks into a closed pipe -> status $(cat "$work/status"): $(cat "$work/err")"
fi

# An empty or repeated --machine is a usage error, never this computer's own disks.
check 2 'needs a file name' "$ombi" --machine '' disks
check 2 'given twice' "$ombi" --machine "$work/disk.scn" --machine "$work/disk.scn" disks

# A command that saves nothing creates nothing: no settings folder, with HOME or without.
mkdir "$work/home" "$work/cwd"
(
    cd "$work/cwd" || exit 1
    env -u XDG_CONFIG_HOME HOME="$work/home" "$ombi" disks >/dev/null 2>&1
    env -u XDG_CONFIG_HOME -u HOME "$ombi" disks >/dev/null 2>&1
)
if [ -n "$(find "$work/home" "$work/cwd" -mindepth 1)" ]; then
    fail "ombi disks made files: $(find "$work/home" "$work/cwd" -mindepth 1)"
fi

# While a password may be in memory the process makes no core file and is not dumpable.
mkfifo "$work/fifo"
"$ombi" --machine "$work/disk.scn" unlock E: <"$work/fifo" >"$work/out" 2>&1 &
pid=$!
exec 3>"$work/fifo"
sleep 1
if ! grep -qE '^Max core file size +0 +0 ' "/proc/$pid/limits"; then
    fail "core files are not off: $(grep core "/proc/$pid/limits")"
fi
# The files in /proc of a process that is not dumpable belong to root (seen when not root).
if [ "$(id -u)" -ne 0 ] && [ "$(stat -c %u "/proc/$pid/status")" -ne 0 ]; then
    fail "the process is dumpable"
fi
printf '%s\n' "$password" >&3
exec 3>&-
wait "$pid" || fail "unlock from a FIFO -> status $?: $(cat "$work/out")"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all passed"
