# What the tests of `ombi --host` beside a host's notification area share before their
# session starts, sourced at their top.

# require_tools (the test is skipped, 77, where a tool is missing).
# shellcheck source=tests/check_steps.sh
. "$(dirname "${BASH_SOURCE[0]}")/../check_steps.sh"

# A virtual X server of 1280x800 and a scratch folder: sets `work`, `display` and `xvfb` (its
# process); both go when the script ends. The server picks a display no other server
# (another test's) has and names it when ready; it does not reset when its last client
# leaves (between two runs of Ombi), which would turn away a client that connects meanwhile.
start_virtual_x() {
    work=$(mktemp -d)
    Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" \
        >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
    for _ in $(seq 1 50); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    display=:$(head -n 1 "$work/display")
    [ "$display" != ":" ] || { echo "FAIL: the virtual X server did not start"; exit 1; }
}

# Under LeakSanitizer, what the system's libraries keep is not reported.
suppressions="$(dirname "${BASH_SOURCE[0]}")/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$suppressions"

# After the session (its status $1): when it failed, its last errors and Ombi's, then the
# last lines of each further LABEL FILE pair (a tray's log).
report_session() {
    [ "$1" -ne 0 ] || return 0
    shift
    echo "--- the session's errors:"
    grep -v '^dbus-daemon' "$work/session.err" | tail -n 5
    echo "--- ombi's errors:"
    cat "$work/ombi.err" 2>/dev/null
    while [ $# -ge 2 ]; do
        echo "--- $1:"
        tail -n 5 "$2" 2>/dev/null
        shift 2
    done
}
