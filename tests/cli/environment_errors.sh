#!/usr/bin/env bash
# Errors of the environment and of the command line end with one line on standard error
# and exit status 1 (environment) or 2 (usage, bad file), never with an abort.
# usage: environment_errors.sh OMBI SCENARIO
set -u
ombi=$1
scenario=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect() { # STATUS TEXT -- COMMAND...
    local status=$1 text=$2
    shift 3
    "$@" >"$work/out" 2>"$work/err"
    local got=$?
    local lines
    lines=$(wc -l <"$work/err")
    if [ "$got" -ne "$status" ] || [ "$lines" -ne 1 ] || ! grep -qF -- "$text" "$work/err"; then
        echo "FAIL: $* -> status $got, stderr:"
        cat "$work/err"
        failures=$((failures + 1))
    fi
}

expect 1 "the temporary folder /nonexistent (TMPDIR) cannot be used" -- \
    env TMPDIR=/nonexistent "$ombi" --script "$scenario"
expect 2 "is a folder, not a scenario file" -- "$ombi" --script "$work"
expect 2 "is a folder, not a scenario file" -- "$ombi" --list --machine "$work"
expect 2 "is not a regular file" -- "$ombi" --script /dev/zero
expect 2 "--script and --list cannot go together" -- "$ombi" --script "$scenario" --list
# A misspelt line of a machine file is named with its file and line, for the listing and
# the disk commands alike (both read the file only for its machine).
printf 'disk d serial=1a2b3c4d\nplgu d\n' >"$work/typo.scn"
expect 2 "$work/typo.scn:2: unknown line 'plgu'" -- "$ombi" --list --machine "$work/typo.scn"
expect 2 "$work/typo.scn:2: unknown line 'plgu'" -- "$ombi" --machine "$work/typo.scn" disks

# A screenshot script with a line that cannot be carried out, on the desktop.
if command -v xvfb-run >/dev/null; then
    printf 'frobnicate\n' >"$work/bad.txt"
    # Under LeakSanitizer the system libraries' own allocations are not reported, and the
    # list of suppressions used is not printed: standard error holds Ombi's words alone.
    export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/../desktop/lsan.supp:print_suppressions=0"
    expect 2 "screenshot script line 1: unknown line 'frobnicate'" -- \
        env XDG_CONFIG_HOME="$work/config" xvfb-run -a "$ombi" --screenshot-script "$work/bad.txt"
fi

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "environment and command-line errors: one line each"
